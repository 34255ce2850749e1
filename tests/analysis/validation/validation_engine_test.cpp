// The validation engine as its callers see it: schema warnings and failures, the cap, the result's
// lookups, bad input (cycles, deep nesting, costly patterns, huge enums) and runs on other threads.

#include "validation_support.h"

#include "core/path.h"

#include <atomic>
#include <thread>

using namespace zendrel;
using zendrel::testing::schemaOf;
using zendrel::testing::validate;

namespace {

TEST(ValidationSchemaText, ReadsAsTheSchemaDialogDoes)
{
    struct Row {
        const char* text;
        const char* error;
    };
    const Row rows[] = {
        {"", "Line 1, column 1: ValueExpected"},
        {"[]", "Line 1, column 1: Schema must be a JSON object"},
        {"true", "Line 1, column 1: Schema must be a JSON object"},
        {"{\n  \"type\": \"object\"\n  \"required\": [\"id\"]\n}", "Line 3, column 3: CommaExpected"},
    };
    for (const Row& row : rows) {
        auto schema = ValidationSchema::fromText(row.text);
        ASSERT_FALSE(schema.ok()) << row.text;
        const ParseError& e = schema.error();
        EXPECT_EQ("Line " + std::to_string(e.line) + ", column " + std::to_string(e.column) + ": " + e.message, row.error);
    }
    // The empty object is the smallest schema accepted.
    EXPECT_TRUE(ValidationSchema::fromText("{}").ok());
}

TEST(ValidationWarnings, RemoteReferenceFailsOnlyTheRunsThatReachIt)
{
    // A remote $ref is listed as a warning when the schema loads. Because the run reaches it from
    // the root, the run fails, and the failure quotes the reference.
    auto reached = validate(R"({"$ref": "other.json"})", "{}");
    EXPECT_EQ(reached.schema->warnings(), std::vector<std::string>{"Remote $ref not resolved (validation is offline): other.json"});
    ASSERT_EQ(reached.state, ValidationRun::State::Failed);
    EXPECT_NE(reached.failure.find("\"other.json\""), std::string::npos) << reached.failure;

    // The remote reference sits under properties.extra, so it is reached only when the document
    // has an "extra" member.
    const char* lazy = R"({"properties": {"extra": {"$ref": "other.json"}}})";
    auto skipped = validate(lazy, R"({"id": 1})");
    ASSERT_TRUE(skipped.succeeded()) << skipped.failure;
    EXPECT_TRUE(skipped.diagnostics().empty());
    // An unreached reference stays visible through the result's unsupportedKeywords without any
    // diagnostic.
    EXPECT_EQ(skipped.result->unsupportedKeywords(),
              std::vector<std::string>{"Remote $ref not resolved (validation is offline): other.json"});
    EXPECT_EQ(validate(lazy, R"({"extra": 1})").state, ValidationRun::State::Failed);
}

TEST(ValidationWarnings, ListEachRemoteReferenceAndCustomVocabularyOnce)
{
    // Vocabularies under json-schema.org raise no warning, but the custom one does, and it is
    // listed once although it appears twice. A $ref matching an $id inside $defs, and a "#/$defs"
    // pointer, both resolve locally. The $ref text inside the const value is still listed.
    auto schema = schemaOf(R"({
        "$vocabulary": {"https://json-schema.org/draft/2020-12/vocab/core": true,
                        "https://json-schema.org/draft/2019-09/vocab/applicator": true,
                        "https://example.com/vocab/units": true},
        "$defs": {"a": {"$id": "https://example.com/a.json", "type": "string"}},
        "properties": {
            "x": {"$ref": "https://example.com/a.json"},
            "y": {"$ref": "#/$defs/a"},
            "z": {"$dynamicRef": "https://elsewhere.example/s.json#node"},
            "w": {"$ref": "other.json", "$vocabulary": {"https://example.com/vocab/units": false}},
            "v": {"const": {"$ref": "inside-const.json"}}
        }})");
    EXPECT_EQ(schema->warnings(), (std::vector<std::string>{
                                      "Custom vocabulary may not be enforced offline: https://example.com/vocab/units",
                                      "Remote $dynamicRef not resolved (validation is offline): https://elsewhere.example/s.json#node",
                                      "Remote $ref not resolved (validation is offline): other.json",
                                      "Remote $ref not resolved (validation is offline): inside-const.json",
                                  }));
}

TEST(ValidationCap, TwelveThousandWrongValuesKeepTheFirstTenThousand)
{
    std::string document = "{\"rows\":[";
    // Builds 12,000 strings, each of which fails the number type.
    for (int i = 0; i < 12000; ++i) document += i ? ",\"x\"" : "\"x\"";
    document += "]}";
    auto v = validate(R"({"properties": {"rows": {"items": {"type": "number"}}}})", document);
    ASSERT_TRUE(v.succeeded()) << v.failure;
    // Problems are kept in document order until the default cap of 10,000, and overflow records
    // that more were found.
    ASSERT_EQ(v.diagnostics().size(), 10000u);
    EXPECT_TRUE(v.result->overflow());
    EXPECT_EQ(displayPath(v.diagnostics().front().instancePath), "rows[0]");
    EXPECT_EQ(displayPath(v.diagnostics().back().instancePath), "rows[9999]");

    // The third argument sets the cap. Exactly 3 problems under a cap of 3 fill it without setting
    // overflow.
    auto exact = validate(R"({"items": {"type": "number"}})", "[\"a\", \"b\", \"c\"]", 3);
    EXPECT_EQ(exact.diagnostics().size(), 3u);
    EXPECT_FALSE(exact.result->overflow());
}

TEST(ValidationResultLookups, FindProblemsAndTheirAncestorsByPathKeyAndNode)
{
    // Item 0 passes. Item 1 is an object without id. Item 2, the number 5, fails only "type",
    // since "required" checks objects only, which gives two diagnostics.
    auto v = validate(R"({"properties": {"a": {"items": {"required": ["id"], "type": "object"}}}})",
                      R"({"a": [{"id": 1}, {}, 5], "b": {"c": 1}})");
    ASSERT_TRUE(v.succeeded()) << v.failure;
    const ValidationResult& r = *v.result;
    ASSERT_EQ(r.diagnostics().size(), 2u);
    // A path key is the JSON array text of the path steps.
    EXPECT_EQ(r.pathKeys(), (std::unordered_set<std::string>{"[\"a\",1]", "[\"a\",2]"}));
    EXPECT_EQ(r.messagesAt("[\"a\",1]"), "Instance does not have required property \"id\".");
    EXPECT_EQ(r.diagnosticsAt("[\"a\",2]").size(), 1u);
    // Ancestor means a strict ancestor of some problem path. The problem paths themselves, clean
    // siblings, paths outside the problems and descendants of problems are not ancestors.
    for (const char* key : {"[]", "[\"a\"]"}) EXPECT_TRUE(r.isAncestor(key)) << key;
    for (const char* key : {"[\"a\",1]", "[\"a\",0]", "[\"b\"]", "[\"a\",1,\"id\"]"}) EXPECT_FALSE(r.isAncestor(key)) << key;
    // The node overloads agree with the key forms for the same places.
    NodeId a = *v.document->valueAt({PathSegment::ofKey("a")});
    EXPECT_TRUE(r.isAncestor(a));
    EXPECT_TRUE(r.isAncestor(v.document->root()));
    EXPECT_FALSE(r.isAncestor(*v.document->valueAt({PathSegment::ofKey("b")})));
    EXPECT_TRUE(r.hasProblem(v.document->child(a, 2)));
    EXPECT_FALSE(r.hasProblem(v.document->child(a, 0)));
}

TEST(ValidationBadInput, StructuralErrorsFailEveryRunWithTheirReason)
{
    struct Row {
        const char* schema;
        const char* mentions;
    };
    // Each schema is malformed, and the failure text names the offending keyword, pattern or $id.
    // The array form of "items" is rejected with a pointer to prefixItems. Two $defs sharing one
    // $id also count.
    const Row rows[] = {
        {R"({"properties": {"a": {"pattern": "(unclosed"}}})", "(unclosed"},
        {R"({"patternProperties": {"[z-a]": true}})", "[z-a]"},
        {R"({"type": "strin"})", "unknown type"},
        {R"({"minLength": -1})", "minLength"},
        {R"({"maxItems": 1.5})", "maxItems"},
        {R"({"items": [{"type": "string"}]})", "prefixItems"},
        {R"({"required": "id"})", "required"},
        {R"({"properties": []})", "properties"},
        {R"({"multipleOf": 0})", "multipleOf"},
        {R"({"$defs": {"a": {"$id": "https://x.example/s"}, "b": {"$id": "https://x.example/s"}}})", "https://x.example/s"},
    };
    for (const Row& row : rows) {
        // The document plays no part, because the schema fails before any instance check.
        auto v = validate(row.schema, "\"any document\"");
        EXPECT_EQ(v.state, ValidationRun::State::Failed) << row.schema;
        EXPECT_NE(v.failure.find(row.mentions), std::string::npos) << row.schema << " -> " << v.failure;
    }
}

TEST(ValidationBadInput, ReferenceCyclesFailClearly)
{
    // The first reference points at itself, the second runs through two $defs and allOf, and the
    // third points "not" back at its own location. Each re-enters a schema without moving into the
    // document.
    for (const char* schema : {R"({"$ref": "#"})",
                               R"({"$defs": {"a": {"$ref": "#/$defs/b"}, "b": {"allOf": [{"$ref": "#/$defs/a"}]}}, "$ref": "#/$defs/a"})",
                               R"({"properties": {"x": {"not": {"$ref": "#/properties/x"}}}})"}) {
        auto v = validate(schema, R"({"x": 1})");
        EXPECT_EQ(v.state, ValidationRun::State::Failed) << schema;
        EXPECT_NE(v.failure.find("leads back"), std::string::npos) << v.failure;
    }
    // Recursion that moves into the document is no cycle.
    auto tree = validate(R"({"type": "array", "items": {"$ref": "#"}})", "[[[], [[]]], []]");
    EXPECT_TRUE(tree.succeeded() && tree.diagnostics().empty()) << tree.failure;
}

TEST(ValidationBadInput, TenThousandDeepSchemaAndDocument)
{
    // 10,000 nested "properties"/"a" levels are matched by 10,000 nested objects, so only the
    // innermost string fails "type", at a path of 10,000 keys.
    const int depth = 10000;
    std::string schema, document;
    for (int i = 0; i < depth; ++i) schema += R"({"properties":{"a":)";
    schema += R"({"type":"number"})";
    for (int i = 0; i < depth; ++i) schema += "}}";
    for (int i = 0; i < depth; ++i) document += R"({"a":)";
    document += "\"deep\"";
    document += std::string(depth, '}');
    auto v = validate(schema, document);
    ASSERT_TRUE(v.succeeded()) << v.failure;
    ASSERT_EQ(v.diagnostics().size(), 1u);
    EXPECT_EQ(v.diagnostics()[0].instancePath.size(), std::size_t(depth));
    EXPECT_EQ(v.diagnostics()[0].keyword, "type");

    // A recursive schema down a 10,000-deep array, failing at every level.
    std::string nested = std::string(depth, '[') + std::string(depth, ']');
    // Every array but the innermost holds one array, so only the innermost fails minItems. It sits
    // depth - 1 steps below the root.
    auto recursive = validate(R"({"items": {"$ref": "#"}, "minItems": 1})", nested);
    ASSERT_TRUE(recursive.succeeded()) << recursive.failure;
    // The innermost array is empty; the summary of the $ref that reached it stays beside it.
    ASSERT_EQ(recursive.diagnostics().size(), 2u);
    EXPECT_EQ(recursive.diagnostics()[0].keyword, "$ref");
    EXPECT_EQ(recursive.diagnostics()[1].keyword, "minItems");
    EXPECT_EQ(recursive.diagnostics()[1].instancePath.size(), std::size_t(depth - 1));
}

TEST(ValidationBadInput, ProblemsAtEveryLevelOfADeepDocumentStopAtTheSizeOfTheirPaths)
{
    // 5,000 nested arrays, each failing: their paths together would hold 12.5 million steps.
    const int depth = 5000;
    // Every non-empty array fails maxItems, so level k adds a path of k steps. Summed over 5,000
    // levels that gives the existing 12.5 million estimate, so the result is capped by total path
    // size rather than count.
    auto v = validate(R"({"items": {"$ref": "#"}, "maxItems": 0})", std::string(depth, '[') + std::string(depth, ']'));
    ASSERT_TRUE(v.succeeded()) << v.failure;
    EXPECT_TRUE(v.result->overflow());
    EXPECT_GT(v.diagnostics().size(), 500u);
    EXPECT_LT(v.diagnostics().size(), 3000u);
    // The root's own problem comes first, with an empty path.
    EXPECT_TRUE(v.diagnostics()[0].instancePath.empty());
}

TEST(ValidationBadInput, CatastrophicPatternEndsTheRunQuickly)
{
    // Forty a's and a final "!" make ^(a+)+$ backtrack exponentially. The run fails as a whole and
    // names the pattern, rather than reporting a mismatch.
    std::string text = "\"" + std::string(40, 'a') + "!\"";
    auto v = validate(R"({"properties": {"s": {"pattern": "^(a+)+$"}}})", R"({"s": )" + text + "}");
    ASSERT_EQ(v.state, ValidationRun::State::Failed);
    EXPECT_NE(v.failure.find("(a+)+$"), std::string::npos) << v.failure;
}

TEST(ValidationBadInput, HugeEnumIsSearchedByHash)
{
    std::string values, document = "[";
    // The enum holds the 100,000 even numbers from 0 to 199,998, and the document holds 0 to
    // 19,999. Only the 10,000 odd values fail, and the first is at index 1.
    for (int i = 0; i < 100000; ++i) values += (i ? "," : "") + std::to_string(i * 2);
    for (int i = 0; i < 20000; ++i) document += (i ? "," : "") + std::to_string(i);
    document += "]";
    auto v = validate(R"({"items": {"enum": [)" + values + "]}}", document);
    ASSERT_TRUE(v.succeeded()) << v.failure;
    EXPECT_EQ(v.diagnostics().size(), 10000u); // every odd number
    EXPECT_EQ(displayPath(v.diagnostics()[0].instancePath), "[1]");
}

TEST(ValidationDynamicReference, LocalDynamicReferenceFollowsTheDynamicScope)
{
    // A generic list whose items the extending schema redefines.
    const char* schema = R"({
        "$id": "https://example.com/strings",
        "$ref": "list",
        "$defs": {
            "item": {"$dynamicAnchor": "item", "type": "string"},
            "list": {"$id": "list", "type": "array", "items": {"$dynamicRef": "#item"},
                     "$defs": {"item": {"$dynamicAnchor": "item"}}}
        }})";
    // "#item" resolves to the outermost dynamic anchor in scope, which is the root's string-typed
    // item and not the list's own empty one.
    EXPECT_TRUE(validate(schema, R"(["a", "b"])").diagnostics().empty());
    auto v = validate(schema, R"(["a", 2])");
    ASSERT_EQ(v.diagnostics().size(), 2u);
    EXPECT_EQ(v.diagnostics()[0].keyword, "$dynamicRef");
    EXPECT_EQ(displayPath(v.diagnostics()[1].instancePath), "[1]");
    // The schema path follows the evaluation route through $ref and $dynamicRef into the root's
    // "type", after the $dynamicRef summary entry.
    EXPECT_EQ(v.diagnostics()[1].schemaPath, "#/$ref/items/$dynamicRef/type");
}

TEST(ValidationRunObject, RunsOnAnotherThreadAndReportsThroughItsCallbacks)
{
    auto schema = schemaOf(R"({"items": {"type": "number"}})");
    const DocumentStore store = zendrel::testing::parseJson("[1, \"x\", 3]");
    // The number 7 is only carried along and read back by number().
    ValidationRun run(7, schema, StableDocument(store));
    std::vector<std::string> events;
    // start runs the whole validation on the calling thread, so the callbacks fire on the worker.
    // Joining before reading events keeps them race-free.
    std::thread worker([&] {
        run.start({[&] { events.push_back("started"); },
                   [&](std::shared_ptr<const ValidationResult> r) { events.push_back("result " + std::to_string(r->diagnostics().size())); },
                   [&](const std::string& f) { events.push_back("failure " + f); }});
    });
    worker.join();
    EXPECT_EQ(run.number(), 7u);
    // One started event, then one result with the single problem from "x". No failure callback is
    // called.
    EXPECT_EQ(events, (std::vector<std::string>{"started", "result 1"}));
    EXPECT_EQ(run.state(), ValidationRun::State::Succeeded);

    // An invalid pattern leaves the schema with a failure. start returns Failed straight away and
    // passes that same text to the failure callback, with the other two callbacks left null.
    auto broken = schemaOf(R"({"pattern": "["})");
    ValidationRun failing(8, broken, StableDocument(store));
    std::string failure;
    EXPECT_EQ(failing.start({nullptr, nullptr, [&](const std::string& f) { failure = f; }}), ValidationRun::State::Failed);
    EXPECT_EQ(failure, broken->failure());
}

TEST(ValidationRunObject, CancelStopsARunWithoutAnAnswer)
{
    std::string document = "[";
    // 300,000 items keep the run busy long enough to cancel it after it starts.
    for (int i = 0; i < 300000; ++i) document += i ? ",{\"a\":[1,2,3],\"b\":\"text\"}" : "{\"a\":[1,2,3],\"b\":\"text\"}";
    document += "]";
    const DocumentStore store = zendrel::testing::parseJson(document);
    auto schema = schemaOf(R"({"items": {"properties": {"a": {"items": {"anyOf": [{"type": "string"}, {"type": "number"}]}},
                                                          "b": {"pattern": "^t"}}}})");
    ValidationRun run(1, schema, StableDocument(store));
    std::atomic<bool> answered{false};
    std::atomic<bool> started{false};
    std::thread worker([&] {
        run.start({[&] { started = true; }, [&](auto) { answered = true; }, [&](const std::string&) { answered = true; }});
    });
    while (!started) std::this_thread::yield();
    run.cancel();
    worker.join();
    // A cancelled run calls neither the result callback nor the failure callback.
    EXPECT_FALSE(answered);
    EXPECT_EQ(run.state(), ValidationRun::State::Cancelled);
}

} // namespace
