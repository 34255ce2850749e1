// Tests of shape inference and its TypeScript and JSON Schema texts.
#include "analysis/inference/type_rendering.h"
#include "core/text_forms.h"
#include "support/parse_json.h"

#include <gtest/gtest.h>

namespace zendrel {
namespace {

using testing::parseJson;

// A one-step path under the root; its key becomes the generated type name or schema title, so
// "rows" gives Rows and the default "x" gives X.
Path keyPath(const char* key)
{
    return {PathSegment::ofKey(key)};
}

// Parses the JSON, then renders the value at key under the root as a TypeScript declaration named
// from that key.
std::string typeScript(const std::string& json, const char* key = "x")
{
    DocumentStore store = parseJson(json);
    return typeScriptText(store, store.root(), keyPath(key));
}

// Same as typeScript but renders a JSON Schema text whose title comes from the key.
std::string schema(const std::string& json, const char* key = "x")
{
    DocumentStore store = parseJson(json);
    return jsonSchemaText(store, store.root(), keyPath(key));
}

// The compact JSON text of a schema text, to compare structure without its layout.
std::string compact(const std::string& json)
{
    DocumentStore store = parseJson(json);
    return jsonText(store, store.root());
}

// Two rows that disagree. id is 1 then 2.5, so it merges to number. name is "a" then null, so it
// becomes nullable. tags is ["x"] then [], so it stays string[]. meta and "extra-field" each
// appear in one row only, so they become optional and stay out of "required".
const char* const kRows = R"([{"id":1,"name":"a","tags":["x"],"meta":{"k":null}},{"id":2.5,"name":null,"extra-field":true,"tags":[]}])";

TEST(Inference, RowsAsTypeScript)
{
    // Members follow the order their keys were first seen, so meta comes before "extra-field". The
    // hyphenated key is quoted, and the whole row type gets [] because the root value is an array.
    EXPECT_EQ(typeScript(kRows, "rows"), "export type Rows = {\n"
                                         "  id: number;\n"
                                         "  name: string | null;\n"
                                         "  tags: string[];\n"
                                         "  meta?: {\n"
                                         "    k: null;\n"
                                         "  };\n"
                                         "  \"extra-field\"?: boolean;\n"
                                         "}[];");
}

TEST(Inference, RowsAsJsonSchema)
{
    std::string text = schema(kRows, "rows");
    // The 81-character prefix checks the pretty layout: "$schema" comes first and "title" second,
    // each on its own line with two-space indent.
    EXPECT_EQ(text.substr(0, 81), "{\n  \"$schema\": \"https://json-schema.org/draft/2020-12/schema\",\n  \"title\": \"Rows\",");
    // id is "number" here, not "integer", because 2.5 is not whole. Every object schema carries
    // "additionalProperties": true, including the nested meta.
    EXPECT_EQ(compact(text),
              R"({"$schema":"https://json-schema.org/draft/2020-12/schema","title":"Rows","type":"array","items":)"
              R"({"type":"object","properties":{"id":{"type":"number"},"name":{"type":["string","null"]},)"
              R"("tags":{"type":"array","items":{"type":"string"}},)"
              R"("meta":{"type":"object","properties":{"k":{"type":"null"}},"required":["k"],"additionalProperties":true},)"
              R"("extra-field":{"type":"boolean"}},"required":["id","name","tags"],"additionalProperties":true}})");
    // The required list of the row objects is laid out one key per line at the four-space depth of
    // "items".
    EXPECT_NE(text.find("\n    \"required\": [\n      \"id\",\n      \"name\",\n      \"tags\"\n    ],"), std::string::npos);
}

TEST(Inference, MixedMembers)
{
    // Element kinds are unioned in the order they were met. An empty array gives unknown[], and an
    // empty object gives Record<string, unknown>. A union is parenthesised before [] is appended.
    std::string object = typeScript(R"({"a":[1,"x",null],"b":[[1],[2,3]],"c":[],"d":{},"e":[{"x":1},2]})");
    EXPECT_EQ(object, "export type X = {\n  a: (number | string | null)[];\n  b: number[][];\n  c: unknown[];\n"
                      "  d: Record<string, unknown>;\n  e: ({\n    x: number;\n  } | number)[];\n};");
    // An array mixing an object with scalars gives "anyOf" with one entry per kind. The whole
    // number 1 is "integer" in schemas but number in TypeScript.
    EXPECT_EQ(compact(schema(R"({"e":[{"x":1},2,null]})")),
              R"({"$schema":"https://json-schema.org/draft/2020-12/schema","title":"X","type":"object","properties":)"
              R"({"e":{"type":"array","items":{"anyOf":[{"type":"object","properties":{"x":{"type":"integer"}},)"
              R"("required":["x"],"additionalProperties":true},{"type":"integer"},{"type":"null"}]}}},)"
              R"("required":["e"],"additionalProperties":true})");
}

TEST(Inference, NullsEmptyArraysAndIntegers)
{
    EXPECT_EQ(typeScript("[null,null]"), "export type X = null[];");
    EXPECT_EQ(typeScript("[]"), "export type X = unknown[];");
    // An array with no elements gets no "items" at all.
    EXPECT_EQ(compact(schema("[]")), R"({"$schema":"https://json-schema.org/draft/2020-12/schema","title":"X","type":"array"})");
    EXPECT_EQ(typeScript("[1,2,3]"), "export type X = number[];");
    // -3e2 has no fractional part, so it still counts as an integer.
    EXPECT_EQ(compact(schema("[1,2,-3e2]")).find(R"("items":{"type":"integer"})") != std::string::npos, true);
    EXPECT_NE(compact(schema("[1,2,3.5]")).find(R"("items":{"type":"number"})"), std::string::npos);
    // Scalars mixed with null fold into a "type" list rather than "anyOf".
    EXPECT_NE(compact(schema("[1,null]")).find(R"("items":{"type":["integer","null"]})"), std::string::npos);
    EXPECT_EQ(typeScript("[[1],null]"), "export type X = (number[] | null)[];");
    // Once an array or object kind is involved, the schema switches to "anyOf", even if the only
    // other kind is null.
    EXPECT_NE(compact(schema("[[1],null]")).find(R"("items":{"anyOf":[{"type":"array","items":{"type":"integer"}},{"type":"null"}]})"),
              std::string::npos);
    EXPECT_EQ(typeScript(R"("text")"), "export type X = string;");
    // An empty object still lists an empty "properties", but it omits "required" because there are
    // no keys.
    EXPECT_EQ(compact(schema("{}")), R"({"$schema":"https://json-schema.org/draft/2020-12/schema","title":"X","type":"object","properties":{},"additionalProperties":true})");
}

TEST(Inference, OptionalAndNullableMembers)
{
    // a is present in both objects (null once), so it is required and nullable. b is missing from
    // the second object, so it is optional but not nullable.
    std::string ts = typeScript(R"([{"a":1,"b":1},{"a":null}])");
    EXPECT_EQ(ts, "export type X = {\n  a: number | null;\n  b?: number;\n}[];");
    std::string s = compact(schema(R"([{"a":1,"b":1},{"a":null}])"));
    EXPECT_NE(s.find(R"("required":["a"])"), std::string::npos);
    EXPECT_NE(s.find(R"("a":{"type":["integer","null"]})"), std::string::npos);
}

TEST(Inference, SchemaPropertiesListIndexLikeKeysFirst)
{
    // Schema properties put index-like keys first in numeric order ("2" before "10"), then the
    // rest.
    std::string s = compact(schema(R"([{"b":1},{"10":1,"2":true}])"));
    EXPECT_NE(s.find(R"("properties":{"2":{"type":"boolean"},"10":{"type":"integer"},"b":{"type":"integer"}})"), std::string::npos) << s;
    // b occurs only in the first object, and "10" and "2" only in the second.
    EXPECT_EQ(s.find(R"("required")"), std::string::npos); // no key is in every object
    // TypeScript keeps the order in which the keys were first seen.
    EXPECT_EQ(typeScript(R"([{"b":1},{"10":1,"2":true}])"), "export type X = {\n  b?: number;\n  \"2\"?: boolean;\n  \"10\"?: number;\n}[];");
}

TEST(Inference, SeventyLevelsDeepIsTruncatedAtDepth64)
{
    std::string json;
    // Builds 70 objects nested through key "a", with the number 1 innermost.
    for (int i = 0; i < 70; ++i) json += "{\"a\":";
    json += "1";
    json += std::string(70, '}');
    std::string ts = typeScript(json);
    // rfind from position 0 succeeds only at the start, so the truncation note must be the very
    // first line.
    EXPECT_EQ(ts.rfind("// Schema inferred from a very large subtree; some deep or rare fields may be omitted.\nexport type X = {", 0), 0u);
    // The object at depth 64 shows its member as optional unknown.
    EXPECT_NE(ts.find("\n" + std::string(2 * 65, ' ') + "a?: unknown;\n"), std::string::npos);
    // Every level above the cut is required, so no optional member opens an object.
    EXPECT_EQ(ts.find("a?: {"), std::string::npos);
    std::string s = schema(json);
    // In the schema text, truncation is reported as a top-level "$comment" at two-space indent.
    EXPECT_NE(s.find("\n  \"$comment\": \"Inferred from a very large subtree; some deep or rare fields may be omitted.\",\n"),
              std::string::npos);
}

TEST(Inference, TheLimitsCutTheWalkAndMarkItTruncated)
{
    DocumentStore store = parseJson(R"([{"a":1,"b":2},{"a":3,"c":4}])");
    InferenceLimits fewNodes;
    fewNodes.maxNodes = 4; // the array, the first object and its two members
    // Inference runs on its own and gives a result the renderers take directly, so limits can be
    // set without rendering.
    InferenceResult cut = inferShape(store, store.root(), fewNodes);
    EXPECT_TRUE(cut.truncated);
    // With 4 nodes used up by the first object, the second object is never visited. a and b
    // therefore look required, and c never appears.
    EXPECT_EQ(typeScriptText(cut, "Cut"), "// Schema inferred from a very large subtree; some deep or rare fields may be omitted.\n"
                                          "export type Cut = {\n  a: number;\n  b: number;\n}[];");

    InferenceLimits fewPaths;
    fewPaths.maxPaths = 3; // the array, its items and "a"
    InferenceResult narrow = inferShape(store, store.root(), fewPaths);
    EXPECT_TRUE(narrow.truncated);
    // a fits in the path budget and both objects have it, so it stays typed and required. b and c
    // are past the budget, so they render as optional unknown.
    EXPECT_EQ(typeScriptText(narrow, "Narrow"), "// Schema inferred from a very large subtree; some deep or rare fields may be omitted.\n"
                                                "export type Narrow = {\n  a: number;\n  b?: unknown;\n  c?: unknown;\n}[];");
    // The default limits are wide enough for this small document.
    EXPECT_FALSE(inferShape(store, store.root()).truncated);
}

TEST(Inference, DeepDocumentsDoNotExhaustTheStack)
{
    // Builds 100,000 nested empty arrays; the parse and the inference must both cope without
    // recursing per level.
    std::string json = std::string(100000, '[') + std::string(100000, ']');
    DocumentStore store = parseJson(json);
    InferenceResult result = inferShape(store, store.root());
    EXPECT_TRUE(result.truncated);
    std::string ts = typeScriptText(result, "Deep");
    // Levels past the depth cut render as unknown, so the declaration starts with unknown[].
    EXPECT_NE(ts.find("export type Deep = unknown[]"), std::string::npos);
}

TEST(Inference, TypeNames)
{
    // The name comes from the last path step alone, so a.b-c gives BC. An index step or an empty
    // path gives Root. Words split on spaces, underscores, hyphens and other non-letters are
    // capitalised; capitals inside a word are kept. Non-ASCII letters are dropped: "été" keeps
    // only t, giving T, and an all-non-ASCII key falls back to Root. Leading digits are dropped
    // without capitalising what follows, so "2fa-codes" gives faCodes.
    struct Case { Path path; const char* name; };
    const Case cases[] = {
        {keyPath("rows"), "Rows"},
        {keyPath("user_profile"), "UserProfile"},
        {keyPath("first name"), "FirstName"},
        {{PathSegment::ofIndex(3)}, "Root"},
        {{}, "Root"},
        {keyPath("\xC3\xA9t\xC3\xA9"), "T"},
        {keyPath("\xE6\x9D\xB1\xE4\xBA\xAC"), "Root"},
        {keyPath("2fa-codes"), "faCodes"},
        {keyPath("$ref"), "Ref"},
        {keyPath("already CamelCase"), "AlreadyCamelCase"},
        {{PathSegment::ofKey("a"), PathSegment::ofKey("b-c")}, "BC"},
    };
    // Printing the expected name on failure shows which case broke.
    for (const Case& c : cases) EXPECT_EQ(typeName(c.path), c.name) << c.name;
}

TEST(Inference, KeysThatAreNotIdentifiersAreQuotedInTypeScriptOnly)
{
    EXPECT_EQ(typeScript(R"({"extra-field":true,"$ok":1,"_x":2,"1a":3,"caf\u00e9":4})"),
              "export type X = {\n  \"extra-field\": boolean;\n  $ok: number;\n  _x: number;\n  \"1a\": number;\n  \"caf\xC3\xA9\": number;\n};");
    // Schema property names are plain JSON strings, so the same key needs no special treatment
    // there.
    EXPECT_NE(compact(schema(R"({"extra-field":true})")).find(R"("properties":{"extra-field":{"type":"boolean"}})"), std::string::npos);
}

} // namespace
} // namespace zendrel
