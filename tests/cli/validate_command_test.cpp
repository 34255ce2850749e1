// zendrel-cli validate on real files: its output lines, warnings, cap and exit statuses.
#include "cli_folder.h"

#include <algorithm>

using CliValidate = zendrel::testing::CliFolderTest;

TEST_F(CliValidate, PrintsOneTabSeparatedLinePerProblem)
{
    std::string schema = write("schema.json", R"({"properties": {"rows": {"items": {"required": ["id"],
        "properties": {"id": {"type": "integer"}, "tags": {"propertyNames": {"maxLength": 2},
        "additionalProperties": {"type": "string"}}}}}}})");
    // Row 0 passes. Row 1's id is not an integer, row 2 has no id, and row 3's tags has a
    // two-character key containing a tab with a number as its value.
    std::string document = write("doc.json", R"({"rows": [{"id": 1}, {"id": 1.5}, {}, {"id": 2, "tags": {"a\tb": 1}}]})");
    auto result = run({"validate", document, schema});
    EXPECT_EQ(result.status, 1);
    // Each line holds the instance path, the keyword, the schema location and the message. The tab
    // inside the key is written as \t, so each line keeps exactly four fields.
    EXPECT_EQ(result.out,
              "rows[1].id\ttype\t#/properties/rows/items/properties/id/type\tInstance type \"number\" is invalid. Expected \"integer\".\n"
              "rows[2]\trequired\t#/properties/rows/items/required\tInstance does not have required property \"id\".\n"
              "rows[3].tags\tpropertyNames\t#/properties/rows/items/properties/tags/propertyNames\t"
              "Property name \"a\\tb\" does not match schema.\n"
              "rows[3].tags[\"a\\tb\"]\ttype\t#/properties/rows/items/properties/tags/additionalProperties/type\t"
              "Instance type \"number\" is invalid. Expected \"string\".\n");
    EXPECT_EQ(result.err, "");

    // A document with no problems exits 0 and prints nothing.
    auto clean = run({"validate", write("good.json", R"({"rows": [{"id": 7}]})"), schema});
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.out, "");
}

TEST_F(CliValidate, WarningsComeFirstAndACappedRunSaysSo)
{
    std::string schema = write("schema.json", R"({"items": {"type": "string"}, "properties": {"x": {"$ref": "remote.json"}}})");
    std::string values = "[";
    // 10,001 zeros, each failing the "string" type check.
    for (int i = 0; i < 10001; ++i) values += i ? ",0" : "0";
    auto result = run({"validate", write("doc.json", values + "]"), schema});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')), "warning: Remote $ref not resolved (validation is offline): remote.json");
    // One warning line, then exactly 10,000 problem lines: the 10,001st problem is dropped and
    // stderr reports the cap.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1 + 10000);
    EXPECT_EQ(result.err, "zendrel-cli: (capped)\n");
}

TEST_F(CliValidate, SchemaTextThatDoesNotParseIsLocated)
{
    std::string document = write("doc.json", "{}");
    std::string commaSchema = write("s.json", "{\n  \"type\": \"object\"\n  \"required\": [\"id\"]\n}");
    auto comma = run({"validate", document, commaSchema});
    EXPECT_EQ(comma.status, 1);
    EXPECT_EQ(comma.err, "zendrel-cli: " + commaSchema + ": Line 3, column 3: CommaExpected\n");
    std::string arraySchema = write("a.json", "[]");
    // Valid JSON that is not an object is also refused, with exit 1 and its location.
    auto array = run({"validate", document, arraySchema});
    EXPECT_EQ(array.status, 1);
    EXPECT_EQ(array.err, "zendrel-cli: " + arraySchema + ": Line 1, column 1: Schema must be a JSON object\n");
}

TEST_F(CliValidate, FailedRunsAndUnreadableFilesExitTwo)
{
    std::string document = write("doc.json", R"({"extra": 1})");
    // Here the document has the property that the remote $ref sits under, and the run fails with
    // exit 2 instead of warning.
    auto remote = run({"validate", document, write("s.json", R"({"properties": {"extra": {"$ref": "other.json"}}})")});
    EXPECT_EQ(remote.status, 2);
    EXPECT_NE(remote.err.find("other.json"), std::string::npos) << remote.err;

    // A pattern that is not a valid regular expression fails the run with exit 2, and the message
    // quotes the pattern.
    auto pattern = run({"validate", document, write("p.json", R"({"pattern": "(a"})")});
    EXPECT_EQ(pattern.status, 2);
    EXPECT_NE(pattern.err.find("(a"), std::string::npos) << pattern.err;

    auto missing = run({"validate", (m_dir / "nope.json").string(), write("t.json", "{}")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err, "");

    std::string bad = write("bad.json", "{\"a\":");
    // A document that does not parse exits 1, not 2.
    auto broken = run({"validate", bad, write("u.json", "{}")});
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.err, "zendrel-cli: " + bad + ": Parse error at line 1, column 6: ValueExpected\n");

    // Leaving out SCHEMA is a usage error.
    EXPECT_EQ(run({"validate", document}).status, 64);
}
