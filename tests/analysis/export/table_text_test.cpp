// Tests of the table layout and the table texts (TSV, CSV, Markdown) and the XLSX cells of a
// table, over grid tables of real documents.
#include "xlsx_read_back.h"

#include "analysis/export/table_text.h"
#include "support/parse_json.h"
#include "views/grid_table_source.h"

#include <gtest/gtest.h>

#include <numeric>

namespace zendrel {
namespace {

using testing::parseJson;

// Builds the order 0, 1, …, n−1 with iota.
RowOrder indexOrder(std::size_t n)
{
    RowOrder order(n);
    std::iota(order.begin(), order.end(), 0u);
    return order;
}

// A table held by a parsed document, written in index order unless told otherwise.
struct Table {
    // store is declared before source, so the document is parsed before source is built over its
    // root.
    explicit Table(const std::string& json) : store(parseJson(json)), source(store, store.root()) {}
    std::string text(TableFormat format, bool flipped = false) const
    {
        return tableText(TableLayout(source, indexOrder(source.rowCount()), flipped), format);
    }
    std::string xlsx(bool flipped = false) const
    {
        std::string bytes;
        StringSink sink(bytes);
        // writeTable answers an optional failure message; EXPECT_FALSE on it checks that there was
        // none.
        EXPECT_FALSE(writeTable(TableLayout(source, indexOrder(source.rowCount()), flipped), TableFormat::Xlsx, sink));
        return bytes;
    }
    DocumentStore store;
    GridTableSource source;
};

// The two rows have different keys, so the columns come in the order keys are first seen: id,
// name, tags, note.
const char* const kTwoRows = R"([{"id":1,"name":"a, b","tags":["x"]},{"id":2,"note":"say \"hi\"\nbye"}])";

TEST(TableText, TheTwoRowTableInEachTextFormat)
{
    Table t(kTwoRows);
    // Lines are joined by \n with no final newline, and a missing cell is empty. An array shows as
    // its count in brackets, and a newline inside a cell becomes a space.
    EXPECT_EQ(t.text(TableFormat::Tsv), "id\tname\ttags\tnote\n1\ta, b\t[1]\t\n2\t\t\tsay \"hi\" bye");
    // CSV starts with a UTF-8 byte order mark and ends each row but the last with CRLF. A field
    // holding a comma, quote or newline is quoted, with its quotes doubled and its newline kept.
    EXPECT_EQ(t.text(TableFormat::Csv),
              "\xEF\xBB\xBFid,name,tags,note\r\n1,\"a, b\",[1],\r\n2,,,\"say \"\"hi\"\"\nbye\"");
    // In Markdown a separator row follows the header, a missing cell is written as an empty space
    // between pipes, and a newline becomes <br>.
    EXPECT_EQ(t.text(TableFormat::Markdown), "| id | name | tags | note |\n| --- | --- | --- | --- |\n"
                                             "| 1 | a, b | [1] |  |\n| 2 |  |  | say \"hi\"<br>bye |");
}

TEST(TableText, FlippedLayoutAndTheFlipLimit)
{
    Table t(kTwoRows);
    // Flipped, each column becomes a line. The first line has an empty corner and then the row
    // indices 0 and 1, and each following line starts with a column id.
    EXPECT_EQ(t.text(TableFormat::Tsv, true), "\t0\t1\nid\t1\t2\nname\ta, b\t\ntags\t[1]\t\nnote\t\tsay \"hi\" bye");
    EXPECT_EQ(t.text(TableFormat::Markdown, true).substr(0, 23), "|  | 0 | 1 |\n| --- | --");

    std::string rows = "[";
    // Builds 1001 objects {"v": i}.
    for (int i = 0; i < 1001; ++i) rows += (i ? ",{\"v\":" : "{\"v\":") + std::to_string(i) + "}";
    Table big(rows + "]");
    std::string tsv = big.text(TableFormat::Tsv, true);
    EXPECT_EQ(tsv.substr(0, 6), "v\n0\n1\n"); // 1001 rows: written in the normal layout
    // A header plus 1001 rows is 1002 lines, and so 1001 newlines.
    EXPECT_EQ(std::count(tsv.begin(), tsv.end(), '\n'), 1001);

    // Cutting before the last ",{" drops row 1000 and leaves 1000 rows. That many still flip, so
    // the first line starts with the corner tab and then 0, 1, 2.
    Table thousand(rows.substr(0, rows.rfind(",{")) + "]");
    EXPECT_EQ(thousand.text(TableFormat::Tsv, true).substr(0, 6), "\t0\t1\t2");
}

TEST(TableText, SelectedRowsFollowTheRowOrderAndAreNeverFlipped)
{
    Table t(R"([{"i":0},{"i":1},{"i":2},{"i":3},{"i":4},{"i":5}])");
    std::vector<std::uint32_t> selected{2, 5};
    // The selection {2, 5} filters the order {5, 3, 2}. Row 3 is left out, rows 5 and 2 keep the
    // order's sequence, and the flip asked for is refused.
    TableLayout layout(t.source, RowOrder{5, 3, 2}, /*flipped=*/true, &selected);
    EXPECT_FALSE(layout.flipped());
    EXPECT_EQ(tableText(layout, TableFormat::Tsv), "i\n5\n2");
    EXPECT_EQ(tableText(layout, TableFormat::Csv), "\xEF\xBB\xBFi\r\n5\r\n2");
}

TEST(TableText, RowsOfEmptyObjectsHaveNoColumns)
{
    Table t("[{},{}]");
    // With no columns, the header and each row are empty lines. Two rows give three empty lines,
    // so two separators.
    EXPECT_EQ(t.text(TableFormat::Tsv), "\n\n");
    EXPECT_EQ(t.text(TableFormat::Csv), "\xEF\xBB\xBF\r\n\r\n");
    // The Markdown output is the header, the separator and two rows, each drawn as an empty cell:
    // four lines.
    EXPECT_EQ(t.text(TableFormat::Markdown), "|  |\n|  |\n|  |\n|  |");
    std::string bytes = t.xlsx();
    // The sheet still gets one empty row element for the header and one for each data row, with
    // the dimension A1.
    EXPECT_NE(bytes.find("<dimension ref=\"A1\"/><sheetData><row r=\"1\"/><row r=\"2\"/><row r=\"3\"/></sheetData>"),
              std::string::npos);
    testing::ReadBack book = testing::readBackXlsx(bytes);
    ASSERT_READ_BACK(book);
}

TEST(TableText, CellRulesPerFormat)
{
    // 1e21 becomes 1e+21, the string "null" and null look alike, an object and an array show their
    // member counts, -0.0 becomes 0, 1e400 overflows to Infinity, and the last row has only w.
    Table t(R"([{"v":1e21},{"v":"null"},{"v":null},{"v":true},{"v":{"a":1,"b":2}},{"v":[]},{"v":-0.0},{"v":1e400},{"w":1}])");
    EXPECT_EQ(t.text(TableFormat::Tsv), "v\tw\n1e+21\t\nnull\t\nnull\t\ntrue\t\n{2}\t\n[0]\t\n0\t\nInfinity\t\n\t1");
    EXPECT_EQ(t.text(TableFormat::Csv),
              "\xEF\xBB\xBFv,w\r\n1e+21,\r\nnull,\r\nnull,\r\ntrue,\r\n{2},\r\n[0],\r\n0,\r\nInfinity,\r\n,1");
    std::string bytes = t.xlsx();
    // In XLSX, finite numbers stay numeric cells while Infinity is written as text.
    EXPECT_NE(bytes.find("<c r=\"A2\" t=\"n\"><v>1e+21</v></c>"), std::string::npos);
    EXPECT_NE(bytes.find("<c r=\"A9\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Infinity</t></is></c>"), std::string::npos);
    testing::ReadBack book = testing::readBackXlsx(bytes);
    ASSERT_READ_BACK(book);
    auto values = testing::readBackValues(book);
    ASSERT_EQ(values.size(), 10u);
    // The header, the null, the bool, the counts and Infinity come back as texts. Only 1e+21 and 0
    // are numbers, and the missing cell of the last row is an empty text rather than an empty
    // cell.
    const char* column[] = {"\"v\"", "1e+21", "\"null\"", "\"null\"", "\"true\"", "\"{2}\"", "\"[0]\"", "0", "\"Infinity\"", "\"\""};
    for (std::size_t r = 0; r < 10; ++r) EXPECT_EQ(values[r][0], column[r]) << r;
    // Row 2 holds the string "null", read as text, and row 1 holds 1e21, read as a number.
    EXPECT_EQ(book.rows[2][0].type, "s");
    EXPECT_EQ(book.rows[1][0].type, "n");
    EXPECT_EQ(values[9][1], "1");
}

TEST(TableText, EscapingInEachFormat)
{
    // The cells hold a tab in a key, tab with CRLF, pipe and backslash, every kind of line break,
    // a lone quote, and a lone surrogate.
    Table t(R"([{"k\tey":"a\t\r\n b","bar|back\\":"x|y\\z","cr":"one\rtwo\r\nthree\nfour","quote":"\"","lone":"\ud800!"}])");
    // TSV turns tabs and line breaks into spaces, with CRLF counting as one break:
    // "one\rtwo\r\nthree\nfour" gives "one two three four". The lone surrogate's bytes pass
    // through unchanged.
    EXPECT_EQ(t.text(TableFormat::Tsv), "k ey\tbar|back\\\tcr\tquote\tlone\n"
                                        "a  b\tx|y\\z\tone two three four\t\"\t\xED\xA0\x80!");
    // Inside its quotes, CSV keeps every byte except the lone surrogate, which becomes U+FFFD. A
    // tab, a pipe or a backslash does not call for quotes.
    EXPECT_EQ(t.text(TableFormat::Csv), "\xEF\xBB\xBFk\tey,bar|back\\,cr,quote,lone\r\n"
                                        "\"a\t\r\n b\",x|y\\z,\"one\rtwo\r\nthree\nfour\",\"\"\"\",\xEF\xBF\xBD!");
    // Markdown escapes pipes and backslashes with a backslash, turns each line break into <br>,
    // keeps tabs, and replaces the lone surrogate with U+FFFD.
    EXPECT_EQ(t.text(TableFormat::Markdown), "| k\tey | bar\\|back\\\\ | cr | quote | lone |\n| --- | --- | --- | --- | --- |\n"
                                             "| a\t<br> b | x\\|y\\\\z | one<br>two<br>three<br>four | \" | \xEF\xBF\xBD! |");
}

TEST(TableText, ARowOfOneEmptyCellIsQuotedInCsv)
{
    Table t(R"([{"a":""},{},{"a":"x"}])");
    // An empty string and a missing cell are both written as "" in CSV, because the row would
    // otherwise be an empty line. TSV keeps the empty lines.
    EXPECT_EQ(t.text(TableFormat::Csv), "\xEF\xBB\xBF" "a\r\n\"\"\r\n\"\"\r\nx");
    EXPECT_EQ(t.text(TableFormat::Tsv), "a\n\n\nx");
}

TEST(TableText, GridCellsAreFoundWhateverTheRowShapes)
{
    // Rows of alternating shapes, a row of more than 256 members (which gets no shape), and a
    // key that appears at a different place in each shape.
    std::string wide = "{";
    for (int i = 0; i < 300; ++i) wide += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    wide += "\"id\":\"wide\"}";
    // The rows are {id, a}, {a, id}, {id, a}, the 301-member wide row with id last, {a} and {id}.
    // So id sits at index 0, 1 or 300, or is missing.
    DocumentStore store = parseJson("[{\"id\":1,\"a\":2},{\"a\":3,\"id\":4},{\"id\":5,\"a\":6}," + wide + ",{\"a\":7},{\"id\":8}]");
    GridTableSource source(store, store.root());
    for (std::size_t r = 0; r < source.rowCount(); ++r) {
        for (std::size_t c = 0; c < source.columnCount(); ++c) {
            // The expected node comes from looking the key up directly on the row. For every row
            // and column, the source's cell must agree on presence and, when present, on the node.
            std::optional<NodeId> expected = store.member(store.child(store.root(), r), std::string(source.columnId(c)));
            TableCell cell = source.cell(r, c);
            EXPECT_EQ(cell.present(), expected.has_value()) << r << " " << source.columnId(c);
            if (expected) {
                EXPECT_EQ(cell.node, *expected);
            }
        }
    }
}

// A table source whose cells are scalars it holds itself.
class ScalarSource : public TableSource {
public:
    explicit ScalarSource(const DocumentStore& store) : m_store(store) {}
    const DocumentStore& store() const override { return m_store; }
    std::size_t rowCount() const override { return 2; }
    std::size_t columnCount() const override { return 2; }
    std::string_view columnId(std::size_t c) const override { return c ? "b" : "a"; }
    std::string_view columnLabel(std::size_t c) const override { return c ? "B label" : "A\tlabel"; }
    TableCell cell(std::size_t row, std::size_t column) const override
    {
        // Row 0 has no value for a and the text "x\ny" for b. Row 1 has the number 2.5 and the
        // bool false.
        if (row == 0) return column ? TableCell::ofScalar(Scalar::fromString("x\ny")) : TableCell::absent();
        return column ? TableCell::ofScalar(Scalar::fromBool(false)) : TableCell::ofScalar(Scalar::fromNumber(2.5));
    }

private:
    const DocumentStore& m_store;
};

TEST(TableText, HeldScalarCellsAndLabels)
{
    DocumentStore store = parseJson("[]");
    ScalarSource source(store);
    // The order {1, 0} writes row 1 first.
    TableLayout layout(source, RowOrder{1, 0}, false);
    // The header uses labels, not ids, with the tab turned into a space. false is written as text,
    // the newline becomes a space, and the absent cell is empty.
    EXPECT_EQ(tableText(layout, TableFormat::Tsv), "A label\tB label\n2.5\tfalse\n\tx y");
    std::string bytes;
    StringSink sink(bytes);
    EXPECT_FALSE(writeTable(layout, TableFormat::Xlsx, sink));
    testing::ReadBack book = testing::readBackXlsx(bytes);
    ASSERT_READ_BACK(book);
    using V = std::vector<std::string>;
    // In XLSX the label keeps its tab, 2.5 stays a number, false is text, the absent cell is an
    // empty text, and the newline is kept.
    EXPECT_EQ(testing::readBackValues(book), (std::vector<V>{{"\"A\\tlabel\"", "\"B label\""}, {"2.5", "\"false\""}, {"\"\"", "\"x\\ny\""}}));
}

TEST(TableText, TheTwoRowTableInASpreadsheetReader)
{
    Table t(kTwoRows);
    // Both workbooks are read in one run of the reader.
    std::vector<testing::ReadBack> books = testing::readBackXlsx({t.xlsx(), t.xlsx(true)});
    ASSERT_READ_BACK(books[0]);
    ASSERT_READ_BACK(books[1]);
    using V = std::vector<std::string>;
    // A header and two rows over four columns give A1:D3.
    EXPECT_EQ(books[0].dimension, "A1:D3");
    EXPECT_EQ(testing::readBackValues(books[0]), (std::vector<V>{{"\"id\"", "\"name\"", "\"tags\"", "\"note\""},
                                                                 {"1", "\"a, b\"", "\"[1]\"", "\"\""},
                                                                 {"2", "\"\"", "\"\"", "\"say \\\"hi\\\"\\nbye\""}}));
    // Flipped, the corner plus two row columns make 3 columns, and the index line plus four column
    // lines make 5 rows. The row indices are texts, while id's values stay numbers.
    EXPECT_EQ(books[1].dimension, "A1:C5");
    EXPECT_EQ(testing::readBackValues(books[1])[0], (V{"\"\"", "\"0\"", "\"1\""}));
    EXPECT_EQ(testing::readBackValues(books[1])[1], (V{"\"id\"", "1", "2"}));
}

TEST(TableText, FormatNamesExtensionsAndMediaTypes)
{
    // Only known names map to a format: "md" gives Markdown, while "xls" gives nothing.
    EXPECT_EQ(tableFormatFromName("md"), TableFormat::Markdown);
    EXPECT_EQ(tableFormatFromName("xls"), std::nullopt);
    EXPECT_EQ(tableFormatExtension(TableFormat::Markdown), "md");
    // The text formats state a UTF-8 charset in their media type; XLSX does not.
    EXPECT_EQ(tableFormatMediaType(TableFormat::Csv), "text/csv;charset=utf-8");
    EXPECT_EQ(tableFormatMediaType(TableFormat::Markdown), "text/markdown;charset=utf-8");
    EXPECT_EQ(tableFormatMediaType(TableFormat::Xlsx), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
}

} // namespace
} // namespace zendrel
