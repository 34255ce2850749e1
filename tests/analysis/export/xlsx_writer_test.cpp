// Tests of the XLSX workbook writer: the ZIP container byte by byte, the sheet's XML, and what a
// real spreadsheet reader makes of the result.
#include "xlsx_read_back.h"

#include "analysis/export/crc32.h"
#include "analysis/export/xlsx_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <variant>

namespace zendrel {
namespace {

using Cell = std::variant<double, std::string>;
using Rows = std::vector<std::vector<Cell>>;

// Serves rows held in memory to the writer. Rows may differ in length, since cellCount is asked
// for each row. The string argument of cell is not used.
class VectorRows : public XlsxRows {
public:
    explicit VectorRows(Rows rows) : m_rows(std::move(rows)) {}
    std::size_t rowCount() const override { return m_rows.size(); }
    std::size_t cellCount(std::size_t row) const override { return m_rows[row].size(); }
    // A held double becomes a number cell; any other held value is a text cell built from the held
    // string.
    XlsxCell cell(std::size_t row, std::size_t column, std::string&) const override
    {
        const Cell& c = m_rows[row][column];
        if (auto n = std::get_if<double>(&c)) return XlsxCell::ofNumber(*n);
        return XlsxCell::ofText(std::get<std::string>(c));
    }

private:
    Rows m_rows;
};

// What a reader sees of a text cell: the written text with the escapes undone.
std::string readerText(const std::string& text)
{
    std::string written, seen;
    appendXlsxText(written, text);
    const std::pair<std::string_view, char> escapes[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#13;", '\r'}};
    for (std::size_t i = 0; i < written.size();) {
        bool replaced = false;
        for (auto [escape, c] : escapes) {
            // compare clamps its length at the end of written, so a short tail never matches an
            // escape and is copied byte by byte.
            if (written.compare(i, escape.size(), escape) == 0) {
                seen.push_back(c);
                i += escape.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) seen.push_back(written[i++]);
    }
    return seen;
}

// Every workbook a test makes is opened with a real spreadsheet reader when the test ends,
// all in one run of the reader, and must show the same cells.
class XlsxWriterReadBack : public ::testing::Test {
public:
    // Writes the rows, expects no failure, and records the rows with their bytes for TearDown.
    // gtest evaluates the streamed message only when the check fails, so *failure is read only
    // when there is a failure.
    std::string workbookOf(const Rows& rows)
    {
        std::string bytes;
        StringSink sink(bytes);
        std::optional<std::string> failure = writeXlsx(VectorRows(rows), sink);
        EXPECT_FALSE(failure.has_value()) << *failure;
        m_made.emplace_back(rows, bytes);
        return bytes;
    }

    // Reads every recorded workbook in one reader run and checks each one in turn. There must be
    // one sheet, Sheet1. Each cell's ref must be its column letters and its 1-based row. A number
    // must equal the JSON text of that number, and a text must equal the JSON string of
    // readerText.
    void TearDown() override
    {
        if (m_made.empty()) return;
        std::vector<std::string> bytes;
        for (const auto& made : m_made) bytes.push_back(made.second);
        std::vector<testing::ReadBack> books = testing::readBackXlsx(bytes);
        for (std::size_t b = 0; b < books.size(); ++b) {
            ASSERT_READ_BACK(books[b]);
            EXPECT_EQ(books[b].sheets, std::vector<std::string>{"Sheet1"});
            const Rows& rows = m_made[b].first;
            for (std::size_t r = 0; r < rows.size(); ++r) {
                for (std::size_t c = 0; c < rows[r].size(); ++c) {
                    // These ASSERTs end TearDown before indexing past what the reader returned,
                    // which also skips the workbooks after the one that failed.
                    ASSERT_LT(r, books[b].rows.size());
                    ASSERT_LT(c, books[b].rows[r].size());
                    const testing::ReadBackCell& seen = books[b].rows[r][c];
                    EXPECT_EQ(seen.ref, columnLetters(c + 1) + std::to_string(r + 1));
                    if (auto n = std::get_if<double>(&rows[r][c])) {
                        EXPECT_EQ(seen.value, jsonText(Scalar::fromNumber(*n))) << seen.ref;
                    } else {
                        std::string text = readerText(std::get<std::string>(rows[r][c]));
                        EXPECT_EQ(seen.value, jsonString(text)) << seen.ref;
                    }
                }
            }
        }
    }

    // Rows paired with their bytes, in the order made. Index b lines up with books[b], because
    // readBackXlsx answers one result per workbook, in order.
    std::vector<std::pair<Rows, std::string>> m_made;
};

std::uint32_t le32(const std::string& b, std::size_t at)
{
    std::uint32_t v = 0;
    // Shifts in bytes at+3 down to at, giving the little-endian value: the bytes 50 4B 03 04 read
    // as 0x04034B50.
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}
std::uint32_t le16(const std::string& b, std::size_t at)
{
    // Two bytes, little-endian, widened so they compare directly with unsigned counts.
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

struct ZipEntry {
    std::string name;
    std::string data;
    std::uint32_t crc;
    // Where the entry's local header starts; the central directory's copy must equal it.
    std::size_t offset;
};

// Reads the container the way a strict reader would: local headers in order, then the central
// directory and end record, checking that every field agrees.
std::vector<ZipEntry> readZip(const std::string& b)
{
    std::vector<ZipEntry> entries;
    std::size_t pos = 0;
    // The loop runs while the next four bytes are a local header signature. The directory's
    // signature differs, so the loop ends there.
    while (le32(b, pos) == 0x04034B50) {
        EXPECT_EQ(le16(b, pos + 4), 20u);
        EXPECT_EQ(le16(b, pos + 6), 0u);  // no data descriptor
        EXPECT_EQ(le16(b, pos + 8), 0u);  // stored
        EXPECT_EQ(le32(b, pos + 10), 0u); // time and date
        std::uint32_t crc = le32(b, pos + 14), size = le32(b, pos + 18);
        EXPECT_EQ(le32(b, pos + 22), size);
        std::uint32_t nameLength = le16(b, pos + 26);
        EXPECT_EQ(le16(b, pos + 28), 0u);
        // Each local header has 30 fixed bytes, then the name, then the data. There is no extra
        // field (checked at +28), and the data is stored unchanged, so size equals the data
        // length.
        ZipEntry e{b.substr(pos + 30, nameLength), b.substr(pos + 30 + nameLength, size), crc, pos};
        EXPECT_EQ(crc32(e.data), crc) << e.name;
        pos += 30 + nameLength + size;
        entries.push_back(e);
    }
    std::size_t directory = pos;
    for (const ZipEntry& e : entries) {
        // Central entries must list the same entries in the same order, with the same CRC and
        // size.
        EXPECT_EQ(le32(b, pos), 0x02014B50u);
        EXPECT_EQ(le16(b, pos + 4), 20u);
        EXPECT_EQ(le16(b, pos + 6), 20u);
        EXPECT_EQ(le32(b, pos + 16), e.crc);
        EXPECT_EQ(le32(b, pos + 20), e.data.size());
        EXPECT_EQ(le32(b, pos + 24), e.data.size());
        std::uint32_t nameLength = le16(b, pos + 28);
        // The extra, comment, disk, internal and external attribute fields must all be zero; their
        // sum is zero only if each is.
        EXPECT_EQ(le16(b, pos + 30) + le16(b, pos + 32) + le16(b, pos + 34) + le16(b, pos + 36) + le32(b, pos + 38), 0u);
        EXPECT_EQ(le32(b, pos + 42), e.offset);
        EXPECT_EQ(b.substr(pos + 46, nameLength), e.name);
        pos += 46 + nameLength;
    }
    // The end record gives the entry count twice, then the directory's size and offset. It has no
    // comment, so its 22 bytes end the file.
    EXPECT_EQ(le32(b, pos), 0x06054B50u);
    EXPECT_EQ(le16(b, pos + 8), entries.size());
    EXPECT_EQ(le16(b, pos + 10), entries.size());
    EXPECT_EQ(le32(b, pos + 12), pos - directory);
    EXPECT_EQ(le32(b, pos + 16), directory);
    EXPECT_EQ(pos + 22, b.size());
    return entries;
}

std::string sheetOf(XlsxWriterReadBack& test, const Rows& rows)
{
    std::vector<ZipEntry> entries = readZip(test.workbookOf(rows));
    // The fifth entry is the sheet. Any other count gives an empty string, so the checks fail
    // instead of indexing out of range.
    return entries.size() == 5 ? entries[4].data : std::string();
}

// The sheet's XML between <sheetData> and </sheetData>, and the dimension's ref.
std::string sheetData(const std::string& sheet)
{
    std::size_t begin = sheet.find("<sheetData>"), end = sheet.find("</sheetData>");
    // 11 is the length of "<sheetData>". If either tag is missing, the result is empty.
    return begin == std::string::npos || end == std::string::npos ? std::string() : sheet.substr(begin + 11, end - begin - 11);
}
std::string dimension(const std::string& sheet)
{
    std::size_t begin = sheet.find("<dimension ref=\"");
    // 16 is the length of "<dimension ref=\""; the ref runs to the next quote.
    return begin == std::string::npos ? std::string() : sheet.substr(begin + 16, sheet.find('"', begin + 16) - begin - 16);
}

TEST(XlsxWriter, Crc32MatchesTheZipCheckValues)
{
    // Empty input gives 0, and the two texts give the usual published CRC-32 check values.
    EXPECT_EQ(crc32(""), 0u);
    EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
    std::string longer(1000, '\0');
    for (std::size_t i = 0; i < longer.size(); ++i) longer[i] = char(i * 7);
    Crc32 pieces; // fed in uneven pieces, the result is the same
    // 1000 bytes in pieces of 13 make 76 full pieces and a last one of 12, because substr clamps.
    for (std::size_t at = 0; at < longer.size(); at += 13) pieces.update(std::string_view(longer).substr(at, 13));
    EXPECT_EQ(pieces.value(), crc32(longer));

    // Long pieces are folded 64 bytes at a time where the processor allows; byte by byte they
    // go through the tables: every length and alignment must agree.
    std::string data(70000, '\0');
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    // Xorshift steps from a fixed seed fill the data the same way on every run, taking bits 24 to
    // 31 of each state.
    for (char& c : data) c = char((x ^= x << 13, x ^= x >> 7, x ^= x << 17) >> 24);
    auto bytewise = [](std::string_view bytes) {
        Crc32 crc;
        for (char c : bytes) crc.update(std::string_view(&c, 1));
        return crc.value();
    };
    // 16 offsets times 13 lengths make 208 comparisons. The lengths sit on either side of 64 and
    // 128, and the longest slice ends at byte 4112, well inside the data.
    for (std::size_t offset = 0; offset < 16; ++offset)
        for (std::size_t length : {0, 15, 63, 64, 65, 79, 80, 127, 128, 129, 200, 1000, 4097})
            EXPECT_EQ(crc32(std::string_view(data).substr(offset, length)), bytewise(std::string_view(data).substr(offset, length)))
                << offset << "+" << length;
    EXPECT_EQ(crc32(data), bytewise(data));
}

TEST(XlsxWriter, ColumnLettersAreBijectiveBase26)
{
    // There is no zero digit, so 26 is Z and 27 is AA. 52 = 1·26 + 26 gives AZ, and 702 = 26·26 +
    // 26 gives ZZ. 16384, the largest column count the writer accepts, is XFD.
    const std::map<std::size_t, std::string> cases = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"},
                                                      {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
    for (const auto& [n, letters] : cases) EXPECT_EQ(columnLetters(n), letters) << n;
}

TEST_F(XlsxWriterReadBack, ContainerHoldsTheFivePartsInOrderWithTheirByteCounts)
{
    std::string bytes = workbookOf({{std::string("id")}});
    // Local header signature, version 20, then zero flags and method; the name starts at byte 30.
    EXPECT_EQ(bytes.substr(0, 10), std::string("\x50\x4B\x03\x04\x14\x00\x00\x00\x00\x00", 10));
    EXPECT_EQ(bytes.substr(30, 19), "[Content_Types].xml"); // the name follows its header directly
    std::vector<ZipEntry> entries = readZip(bytes);
    ASSERT_EQ(entries.size(), 5u);
    const char* names[] = {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                           "xl/worksheets/sheet1.xml"};
    // Byte counts of the four fixed parts; the sheet is not listed because its size follows the
    // rows.
    const std::size_t sizes[] = {558, 296, 284, 297};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(entries[i].name, names[i]);
        if (i < 4) {
            EXPECT_EQ(entries[i].data.size(), sizes[i]) << names[i];
        }
        // rfind with start 0 succeeds only at position 0, so it is a starts-with test.
        EXPECT_EQ(entries[i].data.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n", 0), 0u);
    }
    // The second entry's name follows its own 30-byte header at its recorded offset.
    EXPECT_EQ(bytes.substr(entries[1].offset + 30, 11), "_rels/.rels");
    EXPECT_NE(entries[2].data.find("<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>"), std::string::npos);
    EXPECT_NE(entries[0].data.find("<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package."
                                   "relationships+xml\"/><Default Extension=\"xml\""),
              std::string::npos);
}

TEST_F(XlsxWriterReadBack, DimensionsAndCells)
{
    std::string sheet = sheetOf(*this, {{std::string("id"), std::string("name")}, {1.0, std::string("a")}});
    EXPECT_EQ(dimension(sheet), "A1:B2");
    // Texts are inline strings with preserved spaces, numbers carry t="n" with their value, and
    // cells are written in row order, column by column.
    EXPECT_EQ(sheetData(sheet),
              "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">id</t></is></c>"
              "<c r=\"B1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">name</t></is></c></row>"
              "<row r=\"2\"><c r=\"A2\" t=\"n\"><v>1</v></c>"
              "<c r=\"B2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">a</t></is></c></row>");

    // Empty rows are written as self-closing row elements, and a sheet with no cells, even with no
    // rows, has the dimension A1.
    std::string empty = sheetOf(*this, {{}, {}});
    EXPECT_EQ(dimension(empty), "A1");
    EXPECT_EQ(sheetData(empty), "<row r=\"1\"/><row r=\"2\"/>");
    EXPECT_EQ(dimension(sheetOf(*this, {})), "A1");
    // The widest row sets the last column: three cells in row 2 give C, even though row 1 has one.
    EXPECT_EQ(dimension(sheetOf(*this, {{std::string("x")}, {1.0, 2.0, 3.0}})), "A1:C2");

    Rows wide(1);
    // 28 cells, numbered 0 to 27, put the last one in column AB.
    for (int i = 0; i < 28; ++i) wide[0].push_back(double(i));
    std::string wideSheet = sheetOf(*this, wide);
    EXPECT_EQ(dimension(wideSheet), "A1:AB1");
    EXPECT_NE(wideSheet.find("<c r=\"AB1\" t=\"n\"><v>27</v></c>"), std::string::npos);
}

TEST_F(XlsxWriterReadBack, NumbersAreWrittenInTheirNumberText)
{
    // Each number is written as the shortest text that reads back the same. 0.1 + 0.2 gives
    // 0.30000000000000004, -0.0 gives 0, -42.0 has no fraction, and 1e21 and 1.5e-7 use exponents.
    std::string data = sheetData(sheetOf(*this, {{1e21, -0.0, 0.1 + 0.2, 1.5e-7, -42.0}}));
    for (const char* v : {"<v>1e+21</v>", "<v>0</v>", "<v>0.30000000000000004</v>", "<v>1.5e-7</v>", "<v>-42</v>"})
        EXPECT_NE(data.find(v), std::string::npos) << v;
}

TEST(XlsxWriter, TextsAreEscapedAndCleaned)
{
    struct Case { std::string text; std::string written; };
    // Control bytes other than tab and newline are dropped, and CR is written as &#13;. & < > and
    // " are escaped, while the apostrophe and DEL stay. U+FFFD stays, but U+FFFE and U+FFFF go. A
    // lone surrogate becomes U+FFFD, while a code point just below the surrogate range and a
    // proper astral character stay.
    const Case cases[] = {
        {"a\x01" "b", "ab"},
        {"<a & b>", "&lt;a &amp; b&gt;"},
        {"it's \"q\"", "it's &quot;q&quot;"},
        {"tab\tline\nreturn\r.", "tab\tline\nreturn&#13;."},
        {"\x7F del stays", "\x7F del stays"},
        {"keep \xEF\xBF\xBD drop \xEF\xBF\xBE\xEF\xBF\xBF", "keep \xEF\xBF\xBD drop "},
        {"lone \xED\xA0\x80 surrogate", "lone \xEF\xBF\xBD surrogate"},
        {"hangul \xED\x9F\xBB stays", "hangul \xED\x9F\xBB stays"},
        {"pair \xF0\x9F\x98\x80 stays", "pair \xF0\x9F\x98\x80 stays"},
    };
    for (const Case& c : cases) {
        std::string out;
        appendXlsxText(out, c.text);
        EXPECT_EQ(out, c.written) << c.text;
    }
}

TEST(XlsxWriter, LongTextsAreCutAt32767UnitsNeverInsideAPair)
{
    std::string ascii(40000, 'x'), out;
    appendXlsxText(out, ascii);
    // 40000 single-unit characters are cut to 32767 bytes, one for each unit.
    EXPECT_EQ(out.size(), 32767u);

    // 32766 units, then an astral character (2 units): the cut ends before it.
    std::string astral = std::string(32766, 'y') + "\xF0\x9F\x98\x80" + "zzz";
    out.clear();
    appendXlsxText(out, astral);
    EXPECT_EQ(out, std::string(32766, 'y'));

    // Dropped characters do not count; escapes count as the one character they stand for.
    std::string mixed = std::string(100, '\x01') + std::string(32766, '&') + "abc";
    out.clear();
    appendXlsxText(out, mixed);
    std::string expected;
    for (int i = 0; i < 32766; ++i) expected += "&amp;";
    EXPECT_EQ(out, expected + "a");
}

// Rows beyond a sheet's limits, without holding them.
class HugeRows : public XlsxRows {
public:
    // Reports the given counts without storing any cell; every cell it serves is the number 1.
    HugeRows(std::size_t rows, std::size_t cells) : m_rows(rows), m_cells(cells) {}
    std::size_t rowCount() const override { return m_rows; }
    std::size_t cellCount(std::size_t) const override { return m_cells; }
    XlsxCell cell(std::size_t, std::size_t, std::string&) const override { return XlsxCell::ofNumber(1); }

private:
    std::size_t m_rows, m_cells;
};

TEST(XlsxWriter, TablesBeyondTheSheetLimitsAreRefusedBeforeAnyByteIsWritten)
{
    struct Case { std::size_t rows, cells; const char* message; };
    // Each case is one over a limit: 1048577 rows, or 16385 columns. The message states the
    // table's counts and both limits.
    const Case cases[] = {
        {1048577, 1, "The table has 1048577 rows and 1 columns; an XLSX sheet holds at most 1048576 rows and 16384 columns"},
        {2, 16385, "The table has 2 rows and 16385 columns; an XLSX sheet holds at most 1048576 rows and 16384 columns"},
    };
    for (const Case& c : cases) {
        std::string bytes;
        StringSink sink(bytes);
        std::optional<std::string> failure = writeXlsx(HugeRows(c.rows, c.cells), sink);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(*failure, c.message);
        // The size check comes before any write, so the sink stays empty.
        EXPECT_TRUE(bytes.empty());
    }
}

// A sink that cannot go back: the sheet is measured in a first pass, and the bytes are the same.
class AppendOnlySink : public OutputSink {
public:
    // Overrides only write, so the writer must reach the same bytes that workbookOf gets through a
    // StringSink.
    bool write(std::string_view bytes) override
    {
        m_bytes.append(bytes);
        return true;
    }
    std::string m_bytes;
};

TEST_F(XlsxWriterReadBack, EverySinkGetsTheSameBytes)
{
    Rows rows = {{std::string("a"), 2.5}, {std::string("b & c")}};
    AppendOnlySink appendOnly;
    EXPECT_FALSE(writeXlsx(VectorRows(rows), appendOnly).has_value());
    std::string expected = workbookOf(rows);
    EXPECT_EQ(appendOnly.m_bytes, expected);
    MemorySink memory; // the window's sink: one byte sequence, filled in place
    EXPECT_FALSE(writeXlsx(VectorRows(rows), memory).has_value());
    EXPECT_EQ(memory.bytes(), expected);
}

// Fails after `budget` bytes, as a full disk would.
class FailingSink : public OutputSink {
public:
    // Writes succeed while the running total stays within budget. A write larger than what is left
    // fails and takes nothing. Rewrites are allowed and always succeed, so only write can fail.
    explicit FailingSink(std::size_t budget) : m_budget(budget) {}
    bool write(std::string_view bytes) override
    {
        if (bytes.size() > m_budget) return false;
        m_budget -= bytes.size();
        return true;
    }
    bool canRewrite() const override { return true; }
    bool rewrite(std::uint64_t, std::string_view) override { return true; }
    std::string error() const override { return "No space left on device (os error 28)"; }

private:
    std::size_t m_budget;
};

TEST(XlsxWriter, AFailingSinkReportsItsMessage)
{
    // Budgets 0, 100 and 1600 fail at the first write, partway through, and late. The four fixed
    // parts hold 1435 data bytes, and with their headers and names (120 + 71) they already pass
    // 1600. Each failure must carry the sink's error text unchanged.
    for (std::size_t budget : {0, 100, 1600}) {
        FailingSink sink(budget);
        std::optional<std::string> failure = writeXlsx(VectorRows({{std::string("a")}}), sink);
        ASSERT_TRUE(failure.has_value()) << budget;
        EXPECT_EQ(*failure, "No space left on device (os error 28)");
    }
}

TEST_F(XlsxWriterReadBack, ASpreadsheetReaderSeesTheTextsAndNumbers)
{
    // The first column mixes a header text, two numbers and a text. Row 3 holds line breaks with
    // CR, UTF-8 text with an astral character, and a control byte. Row 4 is shorter than the
    // others.
    Rows rows = {{std::string("id"), std::string("name"), std::string("note")},
                 {1.0, std::string("a"), std::string("<a & b> it's")},
                 {1e21, std::string("line\nbreak\r\nand CR\r"), std::string("caf\xC3\xA9 \xF0\x9F\x98\x80 \x01gone")},
                 {std::string("x")}};
    testing::ReadBack book = testing::readBackXlsx(workbookOf(rows));
    ASSERT_READ_BACK(book);
    EXPECT_EQ(book.sheets, std::vector<std::string>{"Sheet1"});
    // The dimension comes from the widest row and the row count: three columns and four rows.
    EXPECT_EQ(book.dimension, "A1:C4");
    ASSERT_EQ(book.rows.size(), 4u);
    EXPECT_EQ(book.rows[0][0].type, "s");
    EXPECT_EQ(book.rows[1][0].type, "n");
    using V = std::vector<std::string>;
    auto values = testing::readBackValues(book);
    EXPECT_EQ(values[0], (V{"\"id\"", "\"name\"", "\"note\""}));
    EXPECT_EQ(values[1], (V{"1", "\"a\"", "\"<a & b> it's\""}));
    // The reader sees CR kept and the control byte gone, with the spaces around it kept. 1e21
    // comes back as a number.
    EXPECT_EQ(values[2], (V{"1e+21", "\"line\\nbreak\\r\\nand CR\\r\"", "\"caf\xC3\xA9 \xF0\x9F\x98\x80 gone\""}));
    EXPECT_EQ(values[3][0], "\"x\"");
}

} // namespace
} // namespace zendrel
