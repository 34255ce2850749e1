// Every problem text of the validator, with its keyword, value and schema location, and which
// applicator failures the more precise ones below them replace.

#include "validation_support.h"

#include "core/path.h"

using namespace zendrel;
using zendrel::testing::validate;

namespace {

// One line per problem: display path, keyword, schema path and message, tab-separated.
std::string problems(const zendrel::testing::Validation& v)
{
    // A schema that fails to compile leaves the state Ready and the result null, so this check has
    // to come before diagnostics(), which dereferences the result. The text then starts with "run
    // failed: ", and a broken row fails the comparison with a readable diff instead of reaching a
    // null result.
    if (!v.succeeded()) return "run failed: " + v.failure;
    std::string out;
    // Lines keep the order the validator reports problems in, and each ends in a newline, so an
    // expected text of "" means the document raised no problem at all. As the rows show, the root
    // displays as "$", a plain key as its name, an index as "[n]", and a key that is not a plain
    // name as quoted and bracketed, as ["x-a"].
    for (const Diagnostic& d : v.diagnostics())
        out += displayPath(d.instancePath) + "\t" + d.keyword + "\t" + d.schemaPath + "\t" + d.message + "\n";
    return out;
}

// One table row holds a schema text, a document text and the exact problems() text expected. The
// order, the count and the wording of the problems are all pinned by a single comparison.
struct Case {
    const char* schema;
    // The root if/then/else row passes because the document is an array: the if fails, so else
    // applies, and maxLength only constrains strings. In the contains rows, an empty array and an
    // array with no match get different texts. A minContains larger than the array's length gets
    // its own text, which differs from the one for too few matching items.
    const char* document;
    // The applicator rows follow the rule the group comments state. anyOf, and oneOf with 0
    // matches, keep their summary and list every failing branch under it. allOf lists only the
    // branch that failed. oneOf with 2 matches has nothing beneath it. For then and else the
    // keyword reads "if", while the schema path names the branch taken. The two dependentSchemas
    // rows differ: with only a failure at the same value below, the summary stays. Once a failure
    // sits at a deeper value (x), the summary is dropped, even though the required failure at $
    // remains.
    const char* expected;
};

// Several rows pin edge cases. multipleOf 0.01 accepts 19.99, 0.07 and 1e308, although none of
// them is exact in binary floating point, but it rejects 19.999. uniqueItems names the first
// duplicate pair in order (1 and 2, not 0 and 3). It treats objects as equal whatever their member
// order, and treats 1.0 as equal to 1. minLength counts the escaped surrogate pair as one
// character, giving 2. 2021-02-29 fails format date because 2021 is not a leap year, and an
// unknown format name raises nothing.
const Case kCases[] = {
    // The documented examples.
    {R"({"type":"object","required":["id"],"properties":{"id":{"type":"number"}}})", "[1, 2]",
     "$\ttype\t#/type\tInstance type \"array\" is invalid. Expected \"object\".\n"},
    {R"({"properties":{"id":{"type":"number"}}})", R"({"id":"x"})",
     "id\ttype\t#/properties/id/type\tInstance type \"string\" is invalid. Expected \"number\".\n"},
    {R"({"required":["id"]})", "{}", "$\trequired\t#/required\tInstance does not have required property \"id\".\n"},
    // Texts of the assertion keywords.
    {R"({"properties":{"a":false}})", R"({"a":1})", "a\tfalse\t#/properties/a\tFalse boolean schema.\n"},
    {R"({"type":["string","null"]})", "1",
     "$\ttype\t#/type\tInstance type \"number\" is invalid. Expected \"string\", \"null\".\n"},
    {R"({"type":"integer"})", "1.5", "$\ttype\t#/type\tInstance type \"number\" is invalid. Expected \"integer\".\n"},
    {R"({"const":{"a":[1,"x"]}})", R"({"a":[1,"y"]})", "$\tconst\t#/const\tInstance does not match {\"a\":[1,\"x\"]}.\n"},
    {R"({"enum":[1,"two",null]})", "2", "$\tenum\t#/enum\tInstance does not match any of [1,\"two\",null].\n"},
    {R"({"minProperties":2})", R"({"a":1})", "$\tminProperties\t#/minProperties\tInstance does not have at least 2 properties.\n"},
    {R"({"maxProperties":1})", R"({"a":1,"b":2})", "$\tmaxProperties\t#/maxProperties\tInstance has more than 1 properties.\n"},
    {R"({"required":["a","b","c"]})", R"({"b":1})",
     "$\trequired\t#/required\tInstance does not have required property \"a\".\n"
     "$\trequired\t#/required\tInstance does not have required property \"c\".\n"},
    {R"({"dependentRequired":{"a":["b","c"]}})", R"({"a":1})",
     "$\tdependentRequired\t#/dependentRequired\tInstance has \"a\" but does not have \"b\".\n"
     "$\tdependentRequired\t#/dependentRequired\tInstance has \"a\" but does not have \"c\".\n"},
    {R"({"maxItems":1})", "[1,2]", "$\tmaxItems\t#/maxItems\tArray has too many items (2 > 1).\n"},
    {R"({"minItems":3})", "[1,2]", "$\tminItems\t#/minItems\tArray has too few items (2 < 3).\n"},
    {R"({"uniqueItems":true})", "[1,2,2,1]", "$\tuniqueItems\t#/uniqueItems\tDuplicate items at indexes 1 and 2.\n"},
    {R"({"uniqueItems":true})", R"([{"a":1,"b":[1.0]},0,{"b":[1],"a":1}])",
     "$\tuniqueItems\t#/uniqueItems\tDuplicate items at indexes 0 and 2.\n"},
    {R"({"minimum":5})", "4.5", "$\tminimum\t#/minimum\t4.5 is less than 5.\n"},
    {R"({"maximum":5})", "1e21", "$\tmaximum\t#/maximum\t1e+21 is greater than 5.\n"},
    {R"({"exclusiveMinimum":5})", "5", "$\texclusiveMinimum\t#/exclusiveMinimum\t5 is less than or equal to 5.\n"},
    {R"({"exclusiveMaximum":5})", "5", "$\texclusiveMaximum\t#/exclusiveMaximum\t5 is greater than or equal to 5.\n"},
    {R"({"multipleOf":0.01})", "[19.99, 0.07, 1e308]", ""},
    {R"({"items":{"multipleOf":0.01}})", "[19.999]", "[0]\tmultipleOf\t#/items/multipleOf\t19.999 is not a multiple of 0.01.\n"},
    {R"({"minLength":3})", "\"\\ud83d\\ude00a\"", "$\tminLength\t#/minLength\tString is too short (2 < 3).\n"},
    {R"({"maxLength":1})", "\"ab\"", "$\tmaxLength\t#/maxLength\tString is too long (2 > 1).\n"},
    {R"({"pattern":"^[a-z]+$"})", "\"ab1\"", "$\tpattern\t#/pattern\tString does not match pattern.\n"},
    {R"({"format":"date"})", "\"2021-02-29\"", "$\tformat\t#/format\tString does not match format \"date\".\n"},
    {R"({"format":"no-such-format"})", "\"anything\"", ""},
    // Applicators that keep their own text because nothing below them failed, or only at the same value.
    {R"({"not":{"type":"number"}})", "1", "$\tnot\t#/not\tInstance matched \"not\" schema.\n"},
    {R"({"anyOf":[{"type":"number"},{"minLength":3}]})", "\"x\"",
     "$\tanyOf\t#/anyOf\tInstance does not match any subschemas.\n"
     "$\ttype\t#/anyOf/0/type\tInstance type \"string\" is invalid. Expected \"number\".\n"
     "$\tminLength\t#/anyOf/1/minLength\tString is too short (1 < 3).\n"},
    {R"({"allOf":[{"type":"string"},{"maxLength":1}]})", "\"xy\"",
     "$\tallOf\t#/allOf\tInstance does not match every subschema.\n"
     "$\tmaxLength\t#/allOf/1/maxLength\tString is too long (2 > 1).\n"},
    {R"({"oneOf":[{"type":"number"},{"minimum":0}]})", "1",
     "$\toneOf\t#/oneOf\tInstance does not match exactly one subschema (2 matches).\n"},
    {R"({"oneOf":[{"type":"string"},{"type":"null"}]})", "1",
     "$\toneOf\t#/oneOf\tInstance does not match exactly one subschema (0 matches).\n"
     "$\ttype\t#/oneOf/0/type\tInstance type \"number\" is invalid. Expected \"string\".\n"
     "$\ttype\t#/oneOf/1/type\tInstance type \"number\" is invalid. Expected \"null\".\n"},
    {R"({"if":{"type":"number"},"then":{"minimum":10},"else":{"maxLength":1}})", "[5, \"ab\"]", ""},
    {R"({"items":{"if":{"type":"number"},"then":{"minimum":10},"else":{"maxLength":1}}})", "[5, \"ab\", 20]",
     "[0]\tif\t#/items/then\tInstance does not match \"then\" schema.\n"
     "[0]\tminimum\t#/items/then/minimum\t5 is less than 10.\n"
     "[1]\tif\t#/items/else\tInstance does not match \"else\" schema.\n"
     "[1]\tmaxLength\t#/items/else/maxLength\tString is too long (2 > 1).\n"},
    {R"({"$defs":{"n":{"type":"number"}},"$ref":"#/$defs/n"})", "\"x\"",
     "$\t$ref\t#/$ref\tA subschema had errors.\n"
     "$\ttype\t#/$ref/type\tInstance type \"string\" is invalid. Expected \"number\".\n"},
    {R"({"propertyNames":{"maxLength":2}})", R"({"ab":1,"abc":2})",
     "$\tpropertyNames\t#/propertyNames\tProperty name \"abc\" does not match schema.\n"},
    {R"({"dependentSchemas":{"a":{"required":["b"]}}})", R"({"a":1})",
     "$\tdependentSchemas\t#/dependentSchemas\tInstance has \"a\" but does not match dependant schema.\n"
     "$\trequired\t#/dependentSchemas/a/required\tInstance does not have required property \"b\".\n"},
    {R"({"dependentSchemas":{"a":{"required":["b"]},"c":{"properties":{"x":{"type":"number"}}}}})", R"({"a":1,"c":1,"x":"s"})",
     "$\trequired\t#/dependentSchemas/a/required\tInstance does not have required property \"b\".\n"
     "x\ttype\t#/dependentSchemas/c/properties/x/type\tInstance type \"string\" is invalid. Expected \"number\".\n"},
    {R"({"contains":{"type":"string"}})", "[]",
     "$\tcontains\t#/contains\tArray is empty. It must contain at least one item matching the schema.\n"},
    {R"({"contains":{"type":"string"}})", "[1, 2]", "$\tcontains\t#/contains\tArray does not contain item matching schema.\n"},
    {R"({"contains":{"type":"string"},"minContains":3})", "[\"a\", 2]",
     "$\tminContains\t#/minContains\tArray has less items (2) than minContains (3).\n"},
    {R"({"contains":{"type":"string"},"minContains":2})", "[\"a\", 2, 3]",
     "$\tminContains\t#/minContains\tArray must contain at least 2 items matching schema. Only 1 items were found.\n"},
    {R"({"contains":{"type":"string"},"maxContains":1})", "[\"a\", \"b\"]",
     "$\tmaxContains\t#/maxContains\tArray may contain at most 1 items matching schema. 2 items were found.\n"},
    // Applicator failures with a more precise failure below them are dropped.
    {R"({"prefixItems":[{"type":"string"}],"items":{"type":"number"}})", "[1, \"x\"]",
     "[0]\ttype\t#/prefixItems/0/type\tInstance type \"number\" is invalid. Expected \"string\".\n"
     "[1]\ttype\t#/items/type\tInstance type \"string\" is invalid. Expected \"number\".\n"},
    {R"({"patternProperties":{"^x-":{"type":"string"}},"additionalProperties":false})", R"({"x-a":1,"b":2})",
     "[\"x-a\"]\ttype\t#/patternProperties/%5Ex-/type\tInstance type \"number\" is invalid. Expected \"string\".\n"
     "b\tfalse\t#/additionalProperties\tFalse boolean schema.\n"},
    {R"({"properties":{"a":true},"unevaluatedProperties":false})", R"({"a":1,"b":2})",
     "b\tfalse\t#/unevaluatedProperties\tFalse boolean schema.\n"},
    {R"({"prefixItems":[true],"unevaluatedItems":false})", "[1, 2]", "[1]\tfalse\t#/unevaluatedItems\tFalse boolean schema.\n"},
    // A deeper failure outside an applicator never hides it.
    {R"({"properties":{"a":{"type":"number"}},"not":{"required":["b"]}})", R"({"a":"x","b":1})",
     "$\tnot\t#/not\tInstance matched \"not\" schema.\n"
     "a\ttype\t#/properties/a/type\tInstance type \"string\" is invalid. Expected \"number\".\n"},
    {R"({"oneOf":[{"required":["x"]},{"required":["y"]}],"properties":{"a":{"type":"number"}}})", R"({"a":"s"})",
     "$\toneOf\t#/oneOf\tInstance does not match exactly one subschema (0 matches).\n"
     "$\trequired\t#/oneOf/0/required\tInstance does not have required property \"x\".\n"
     "$\trequired\t#/oneOf/1/required\tInstance does not have required property \"y\".\n"
     "a\ttype\t#/properties/a/type\tInstance type \"string\" is invalid. Expected \"number\".\n"},
    // Failures inside if, not, propertyNames, passing branches and non-matching contains items stay out.
    {R"({"anyOf":[{"type":"string"},{"type":"number"}],"if":{"type":"string"},"then":{"minLength":0}})", "1", ""},
};

TEST(ValidationMessages, EveryKeywordWritesItsProblem)
{
    for (const Case& c : kCases) {
        // Rows are checked one by one, and each failure names its schema and document. Without
        // them, EXPECT_EQ would only show the two problem texts.
        EXPECT_EQ(problems(validate(c.schema, c.document)), c.expected) << c.schema << " against " << c.document;
    }
}

TEST(ValidationMessages, KeysWithSlashAndTildeComeBackIntact)
{
    // The document key "~1" has no schema under properties, so only three problems come back. A
    // key that looks like an escaped pointer segment is not taken for "a/b".
    auto v = validate(R"({"properties":{"a/b":{"type":"number"},"c~d":{"type":"number"},"e f%":{"type":"number"}}})",
                      R"({"a/b":"x","c~d":"y","e f%":"z","~1":"w"})");
    ASSERT_TRUE(v.succeeded()) << v.failure;
    ASSERT_EQ(v.diagnostics().size(), 3u);
    // The instance path keeps the raw key as a single segment. The schema path escapes it as a
    // JSON Pointer: "/" becomes "~1" and "~" becomes "~0".
    EXPECT_EQ(v.diagnostics()[0].instancePath, Path{PathSegment::ofKey("a/b")});
    EXPECT_EQ(v.diagnostics()[0].schemaPath, "#/properties/a~1b/type");
    EXPECT_EQ(v.diagnostics()[1].instancePath, Path{PathSegment::ofKey("c~d")});
    EXPECT_EQ(v.diagnostics()[1].schemaPath, "#/properties/c~0d/type");
    // Because the schema path is a URI fragment, the pointer is also percent-encoded: the space
    // becomes %20 and the percent sign %25.
    EXPECT_EQ(v.diagnostics()[2].schemaPath, "#/properties/e%20f%25/type");

    // Both keys fall to additionalProperties. They come back with "0" first, although the document
    // lists "~1" first.
    auto extra = validate(R"({"additionalProperties":{"type":"number"}})", R"({"~1":"w","0":"n"})");
    ASSERT_EQ(extra.diagnostics().size(), 2u);
    EXPECT_EQ(extra.diagnostics()[0].instancePath, Path{PathSegment::ofKey("0")}); // a key, not an index
    // The key "~1" is not unescaped into "/" on its way into the instance path.
    EXPECT_EQ(extra.diagnostics()[1].instancePath, Path{PathSegment::ofKey("~1")});
}

TEST(ValidationMessages, EveryProblemNamesTheNodeAtItsPath)
{
    // rows[0] has a string id and passes, while rows[1] and rows[2] have numbers, so exactly two
    // problems come back.
    auto v = validate(R"({"properties":{"rows":{"items":{"properties":{"id":{"type":"string"}}}}}})",
                      R"({"rows":[{"id":"a"},{"id":2},{"id":3}]})");
    ASSERT_EQ(v.diagnostics().size(), 2u);
    // The node stored in each diagnostic must be the very node that valueAt reaches by following
    // its instance path in the same document.
    for (const Diagnostic& d : v.diagnostics()) EXPECT_EQ(v.document->valueAt(d.instancePath), d.node);
    EXPECT_EQ(displayPath(v.diagnostics()[1].instancePath), "rows[2].id");
}

TEST(ValidationMessages, LongConstAndEnumValuesAreCutInTheText)
{
    std::string big = "[";
    // This builds ["0","1",...,"4999"], with no comma before the first item. The full array text
    // runs to about 34000 characters, since the digits alone come to 18890.
    for (int i = 0; i < 5000; ++i) big += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
    big += "]";
    auto v = validate(R"({"enum":)" + big + "}", "\"nope\"");
    ASSERT_EQ(v.diagnostics().size(), 1u);
    const std::string& message = v.diagnostics()[0].message;
    // rfind with position 0 only matches at the start, so this is a starts-with test on the
    // message.
    EXPECT_EQ(message.rfind("Instance does not match any of [\"0\",\"1\",", 0), 0u);
    // The message stays under 1100 bytes, far below the length of the whole enum text.
    EXPECT_LT(message.size(), 1100u);
    // The cut value ends in an ellipsis, followed by the period that closes every message.
    EXPECT_NE(message.find("\u2026."), std::string::npos);
}

} // namespace
