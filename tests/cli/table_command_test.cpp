// Tests of zendrel-cli table, flat and infer, run as a real process on files in a temporary folder.
#include "analysis/export/xlsx_read_back.h"
#include "cli_folder.h"
#include "support/os_messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using zendrel::testing::runCli;
using zendrel::testing::slurpFile;

namespace {

// Adds path() for names in m_dir that are not written first, such as output files.
class CliTables : public zendrel::testing::CliFolderTest {
protected:
    std::string path(const std::string& name) const { return (m_dir / name).string(); }
};

// Has a comma inside a value, an array, quotes and a newline in "note", and rows with different
// keys, to exercise each format's quoting and the union of columns.
const char* const kDoc = R"({"rows":[{"id":1,"name":"a, b","tags":["x"]},{"id":2,"note":"say \"hi\"\nbye"}]})";

TEST_F(CliTables, TableWritesEachTextFormatExactly)
{
    std::string file = write("data.json", kDoc);
    struct Case { const char* format; std::string out; };
    // Columns follow the order keys first appear, and missing cells are empty. The one-element
    // array "tags" shows as [1]. TSV turns the newline into a space and MD into <br>. CSV quotes
    // cells that contain a comma, quote or newline, doubles the quotes, and ends rows with CRLF.
    const Case cases[] = {
        {"tsv", "id\tname\ttags\tnote\n1\ta, b\t[1]\t\n2\t\t\tsay \"hi\" bye"},
        {"csv", "\xEF\xBB\xBFid,name,tags,note\r\n1,\"a, b\",[1],\r\n2,,,\"say \"\"hi\"\"\nbye\""},
        {"md", "| id | name | tags | note |\n| --- | --- | --- | --- |\n| 1 | a, b | [1] |  |\n| 2 |  |  | say \"hi\"<br>bye |"},
    };
    for (const Case& c : cases) {
        auto r = run({"table", file, "[\"rows\"]", "--format", c.format});
        EXPECT_EQ(r.status, 0) << c.format << r.err;
        EXPECT_EQ(r.out, c.out) << c.format;
        EXPECT_EQ(r.err, "");
        // The options come in a different order, with --output first. The file must get the same
        // bytes, and stdout stays empty.
        auto toFile = run({"table", "--output", path(std::string("out.") + c.format), file, "--format", c.format, "[\"rows\"]"});
        EXPECT_EQ(toFile.status, 0) << toFile.err;
        EXPECT_EQ(toFile.out, "");
        EXPECT_EQ(slurpFile(path(std::string("out.") + c.format)), c.out) << c.format;
    }
    auto flipped = run({"table", file, "[\"rows\"]", "--format", "tsv", "--flipped"});
    // --flipped swaps rows and columns: the first line is an empty corner followed by row numbers
    // 0 and 1, and each field becomes a line.
    EXPECT_EQ(flipped.out, "\t0\t1\nid\t1\t2\nname\ta, b\t\ntags\t[1]\t\nnote\t\tsay \"hi\" bye");
}

TEST_F(CliTables, TableAndFlatWorkbooksOpenInASpreadsheetReader)
{
    std::string file = write("data.json", kDoc);
    auto table = run({"table", file, "[\"rows\"]", "--format", "xlsx", "--output", path("t.xlsx")});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(table.out, "");
    // flat takes no path; it picks its own rows.
    auto flat = run({"flat", file, "--format", "xlsx", "--output", path("f.xlsx")});
    ASSERT_EQ(flat.status, 0) << flat.err;
    // Reads both workbooks in one call. ASSERT_READ_BACK stops the test if either one could not be
    // read.
    std::vector<zendrel::testing::ReadBack> books = zendrel::testing::readBackXlsx({slurpFile(path("t.xlsx")), slurpFile(path("f.xlsx"))});
    ASSERT_READ_BACK(books[0]);
    ASSERT_READ_BACK(books[1]);
    using V = std::vector<std::string>;
    // Cells print as JSON: text is quoted, numbers are bare, and empty cells show as "". The note
    // cell keeps its newline, shown here escaped.
    EXPECT_EQ(zendrel::testing::readBackValues(books[0]), (std::vector<V>{{"\"id\"", "\"name\"", "\"tags\"", "\"note\""},
                                                                         {"1", "\"a, b\"", "\"[1]\"", "\"\""},
                                                                         {"2", "\"\"", "\"\"", "\"say \\\"hi\\\"\\nbye\""}}));
    // In flat, the "tags" array gets a "value" column. Only the record that has a tag produces a
    // row.
    EXPECT_EQ(zendrel::testing::readBackValues(books[1]), (std::vector<V>{{"\"id\"", "\"name\"", "\"value\"", "\"note\""},
                                                                         {"1", "\"a, b\"", "\"x\"", "\"\""}}));
}

TEST_F(CliTables, FlatWritesTheModelAndItsBand)
{
    // The rows are the items. Each one repeats "company" and its order's "id". Order 2 has no
    // items, so it produces no row and is reported on stderr.
    std::string file = write("orders.json", R"({"company":"Acme","orders":[{"id":1,"items":[{"sku":"A"},{"sku":"B"}]},)"
                                             R"({"id":2,"items":[]},{"id":3,"items":[{"sku":"C","qty":1}]}]})");
    auto r = run({"flat", file, "--format", "csv"});
    EXPECT_EQ(r.status, 0);
    // "qty" appears only in the last item, so the other rows leave it empty.
    EXPECT_EQ(r.out, "\xEF\xBB\xBF" "company,id,sku,qty\r\nAcme,1,A,\r\nAcme,1,B,\r\nAcme,3,C,1");
    EXPECT_EQ(r.err, "zendrel-cli: orders[].items[] \u2014 3 rows \u00B7 1 parents had no items \u2014 not shown\n");

    // For JSON Lines, the rows are the root array "[]" of lines.
    auto lines = run({"flat", write("log.jsonl", "{\"a\":1}\n{\"a\":2,\"b\":true}\n"), "--format", "tsv"});
    EXPECT_EQ(lines.out, "a\tb\n1\t\n2\ttrue");
    EXPECT_EQ(lines.err, "zendrel-cli: [] \u2014 2 rows\n");
}

TEST_F(CliTables, InferPrintsTypeScriptOrJsonSchema)
{
    std::string file = write("data.json", kDoc);
    // The type name comes from the last path key: "rows" gives "Rows". Fields missing from some
    // rows are optional (?), and "id", present in both rows, is required.
    auto ts = run({"infer", file, "[\"rows\"]", "--ts"});
    EXPECT_EQ(ts.status, 0);
    EXPECT_EQ(ts.out, "export type Rows = {\n  id: number;\n  name?: string;\n  tags?: string[];\n  note?: string;\n}[];\n");
    // --schema may come before the file. The path goes down into rows[0].tags, titled "Tags".
    auto schema = run({"infer", "--schema", file, "[\"rows\",0,\"tags\"]"});
    EXPECT_EQ(schema.status, 0);
    EXPECT_EQ(schema.out, "{\n  \"$schema\": \"https://json-schema.org/draft/2020-12/schema\",\n  \"title\": \"Tags\",\n"
                          "  \"type\": \"array\",\n  \"items\": {\n    \"type\": \"string\"\n  }\n}\n");
    // The empty path [] names the type Root. Only the first 25 characters are compared.
    EXPECT_EQ(run({"infer", file, "[]", "--ts"}).out.substr(0, 25), "export type Root = {\n  ro");
}

TEST_F(CliTables, FailuresHaveTheirMessagesAndExitStatuses)
{
    std::string file = write("data.json", kDoc);
    std::string bad = write("bad.json", "{\"a\":1,}");
    std::string missing = path("missing.json");
    std::string noFolder = path("no/such/folder/out.csv");
    struct Case { std::vector<std::string> args; int status; std::string err; };
    // Exit 1 covers documents and paths that do not fit. Exit 2 covers files that cannot be read
    // or written. File errors start with the file's path, and path errors show the path in dotted
    // form.
    const Case cases[] = {
        {{"table", file, "[\"rows\",0]", "--format", "tsv"}, 1,
         "zendrel-cli: The value at rows[0] is not a table: an array of one or more objects is needed\n"},
        {{"table", file, "[\"nothing\"]", "--format", "tsv"}, 1, "zendrel-cli: No value at nothing\n"},
        {{"table", bad, "[]", "--format", "csv"}, 1, "zendrel-cli: " + bad + ": Parse error at line 1, column 8: PropertyNameExpected\n"},
        {{"table", missing, "[]", "--format", "csv"}, 2, "zendrel-cli: " + missing + ": " + zendrel::testing::noSuchFileMessage() + "\n"},
        {{"table", file, "[\"rows\"]", "--format", "csv", "--output", noFolder}, 2,
         "zendrel-cli: " + noFolder + ": " + zendrel::testing::noSuchFileMessage() + "\n"},
        {{"flat", bad, "--format", "tsv"}, 1, "zendrel-cli: " + bad + ": Parse error at line 1, column 8: PropertyNameExpected\n"},
        {{"flat", missing, "--format", "tsv"}, 2, "zendrel-cli: " + missing + ": " + zendrel::testing::noSuchFileMessage() + "\n"},
        {{"infer", file, "[\"x\"]", "--ts"}, 1, "zendrel-cli: No value at x\n"},
        {{"infer", bad, "[]", "--schema"}, 1, "zendrel-cli: " + bad + ": Parse error at line 1, column 8: PropertyNameExpected\n"},
        {{"infer", missing, "[]", "--ts"}, 2, "zendrel-cli: " + missing + ": " + zendrel::testing::noSuchFileMessage() + "\n"},
    };
    for (const Case& c : cases) {
        auto r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args[2];
        EXPECT_EQ(r.err, c.err) << c.args[0] << " " << c.args[2];
        // No failure writes anything to stdout.
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CliTables, WrongUsageExits64)
{
    std::string file = write("data.json", kDoc);
    // In order: missing --format, unknown format, missing path, path not a JSON array, unknown
    // option, --flipped on flat, extra argument to flat, infer with neither or both of --ts and
    // --schema, missing path, and path not an array.
    const std::vector<std::vector<std::string>> cases = {
        {"table", file, "[\"rows\"]"},
        {"table", file, "[\"rows\"]", "--format", "xls"},
        {"table", file, "--format", "tsv"},
        {"table", file, "rows", "--format", "tsv"},
        {"table", file, "[\"rows\"]", "--format", "tsv", "--bogus"},
        {"flat", file, "--format", "tsv", "--flipped"},
        {"flat", file, "extra", "--format", "tsv"},
        {"infer", file, "[]"},
        {"infer", file, "[]", "--ts", "--schema"},
        {"infer", file, "--ts"},
        {"infer", file, "rows", "--ts"},
    };
    for (const auto& args : cases) {
        auto r = run(args);
        EXPECT_EQ(r.status, 64) << args.back();
        EXPECT_NE(r.err.find("usage: zendrel-cli"), std::string::npos) << args.back();
    }
    // xlsx without --output gets its own message ahead of the usage text. rfind(..., 0) == 0
    // checks that err starts with it.
    auto xlsx = run({"table", file, "[\"rows\"]", "--format", "xlsx"});
    EXPECT_EQ(xlsx.status, 64);
    EXPECT_EQ(xlsx.err.rfind("zendrel-cli: --format xlsx needs --output OUT\nusage: zendrel-cli", 0), 0u);
    // flat needs --output for xlsx too.
    EXPECT_EQ(run({"flat", file, "--format", "xlsx"}).status, 64);
}

TEST_F(CliTables, ATableTooLargeForASheetIsRefusedAndTheOldFileKept)
{
    std::string rows = "[";
    // 1,048,576 empty objects plus the header row make 1,048,577 rows, one more than a sheet
    // holds. Empty objects give 0 columns.
    for (int i = 0; i < 1048576; ++i) rows += i ? ",{}" : "{}";
    std::string file = write("big.json", rows + "]");
    // An existing output file; the refusal must leave its bytes alone.
    std::string out = write("kept.xlsx", "what the user had");
    auto r = run({"table", file, "[]", "--format", "xlsx", "--output", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zendrel-cli: The table has 1048577 rows and 0 columns; an XLSX sheet holds at most 1048576 rows and 16384 columns\n");
    EXPECT_EQ(slurpFile(out), "what the user had");
    // The same table is fine as CSV: a header line and one empty line per row.
    auto csv = run({"table", file, "[]", "--format", "csv", "--output", path("big.csv")});
    EXPECT_EQ(csv.status, 0);
    // The three bytes every CSV output above starts with, an empty header, then a CRLF before each
    // of the 1,048,576 empty rows, with no trailing line end: 3 + 2,097,152 bytes.
    EXPECT_EQ(fs::file_size(path("big.csv")), 3u + 2u * 1048576u);
}

} // namespace
