/*
 * Builds an XLSX workbook inside a stored ZIP: four fixed parts (content types, package and
 * workbook relationships, workbook) are built as whole strings and added first, then the sheet
 * part is streamed row by row. Cell text passes through appendXlsxText, which cuts it to the cell
 * limit in UTF-16 units and escapes or drops what XML 1.0 cannot hold, copying plain runs quickly
 * through a byte table and an eight-byte test. A sink that cannot rewrite gets writeSheet run
 * twice, first into a MeasuringSink for the CRC-32 and size the entry header needs, so XlsxRows
 * must yield the same cells on both passes.
 */
#include "analysis/export/xlsx_writer.h"

#include "analysis/export/crc32.h"
#include "analysis/export/zip_writer.h"
#include "core/number_text.h"
#include "core/wtf8.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace zendrel {

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view kMainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

std::string part(std::string_view root)
{
    std::string text(kDeclaration);
    text.append(root);
    return text;
}

std::string contentTypes()
{
    return part("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                "<Override PartName=\"/xl/workbook.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                "</Types>");
}

std::string relationships(std::string_view type, std::string_view target)
{
    // Each relationships part holds a single relationship, rId1; the sheet element in workbook()
    // names that id to reach sheet1.xml.
    std::string root = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    root.append(type).append("\" Target=\"").append(target).append("\"/></Relationships>");
    return part(root);
}

std::string workbook()
{
    std::string root = "<workbook xmlns=\"";
    root.append(kMainNamespace)
        .append("\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    return part(root);
}

// Bytes that need more than a copy in cell text: control characters, the four escaped
// characters, 0xED (lead byte of the surrogates) and 0xEF (lead byte of U+FFFE and U+FFFF).
constexpr std::array<bool, 256> makeSpecial()
{
    std::array<bool, 256> t{};
    // Tab and line feed are copied as they are; carriage return is flagged because it is written
    // as a character reference.
    for (int b = 0; b < 0x20; ++b) t[b] = b != '\t' && b != '\n';
    t['&'] = t['<'] = t['>'] = t['"'] = t[0xED] = t[0xEF] = true;
    return t;
}
constexpr std::array<bool, 256> kSpecial = makeSpecial();

// True when none of the 8 bytes at `p` needs more than a copy, judged quickly: ASCII from
// U+0020 on and none of & < > ". (A false answer only sends the bytes the slow way.)
bool plainAsciiWord(const unsigned char* p)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    auto hasByte = [&](unsigned char b) {
        // XOR turns each byte equal to b into zero, and (x - ones) & ~x & highs is nonzero exactly
        // when some byte of x is zero.
        std::uint64_t x = w ^ (ones * b);
        return ((x - ones) & ~x & highs) != 0;
    };
    // Subtracting 0x20 from each byte sets the high bit of any byte below 0x20 (a borrow from a
    // lower byte can only add false alarms); OR-ing w adds the bytes from 0x80 up.
    bool belowSpaceOrHigh = (((w - ones * 0x20) | w) & highs) != 0;
    return !belowSpaceOrHigh && !hasByte('&') && !hasByte('<') && !hasByte('>') && !hasByte('"');
}

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// Appends one special character at `pos` and moves past it.
void appendSpecial(std::string& out, std::string_view text, std::size_t& pos)
{
    unsigned char b = static_cast<unsigned char>(text[pos]);
    switch (b) {
    case '&': out.append("&amp;"); ++pos; return;
    case '<': out.append("&lt;"); ++pos; return;
    case '>': out.append("&gt;"); ++pos; return;
    case '"': out.append("&quot;"); ++pos; return;
    case '\r': out.append("&#13;"); ++pos; return; // a bare CR would read back as a line feed
    default: break;
    }
    if (b < 0x20) { // other control characters have no place in XML 1.0
        ++pos;
        return;
    }
    std::size_t start = pos;
    // From appendXlsxText only 0xED and 0xEF lead bytes get this far; decode moves pos past the
    // whole character, whose bytes are copied unless it is a noncharacter or a lone surrogate.
    char32_t c = wtf8::decode(text, pos);
    if (c == 0xFFFE || c == 0xFFFF) return;
    if (wtf8::isSurrogate(c)) out.append(kReplacementUtf8);
    else out.append(text.substr(start, pos - start));
}

// UTF-16 units of the character at `pos` as written (dropped ones count 0).
std::size_t writtenUnits(std::string_view text, std::size_t pos)
{
    unsigned char b = static_cast<unsigned char>(text[pos]);
    // Control characters that appendSpecial drops count 0; a carriage return counts 1 though it is
    // written as &#13;, since it is one character.
    if (b < 0x80) return (b < 0x20 && b != '\t' && b != '\n' && b != '\r') ? 0 : 1;
    // pos is a copy here, so decoding does not move the caller; a lone surrogate counts 1, the one
    // unit of its U+FFFD.
    char32_t c = wtf8::decode(text, pos);
    if (c == 0xFFFE || c == 0xFFFF) return 0;
    return c >= 0x10000 ? 2 : 1;
}

} // namespace

std::string columnLetters(std::size_t n)
{
    std::string letters;
    while (n > 0) {
        // Digits are taken from the right using n - 1 so that no letter stands for zero: 28 gives
        // 27 % 26 = 1, B, then n = 1 gives A, so AB; 0 gives an empty string.
        letters.insert(letters.begin(), char('A' + (n - 1) % 26));
        n = (n - 1) / 26;
    }
    return letters;
}

void appendXlsxText(std::string& out, std::string_view text)
{
    // A text of at most the limit in bytes has at most that many UTF-16 units: no cut needed.
    if (text.size() > kXlsxMaxCellText) {
        // Units are summed character by character and the cut falls before the first character
        // that would pass the limit, so a pair needing 2 units when 32,766 are used is left out
        // whole.
        std::size_t units = 0, pos = 0;
        while (pos < text.size()) {
            std::size_t u = writtenUnits(text, pos);
            if (units + u > kXlsxMaxCellText) break;
            units += u;
            // decode advances pos past the character, dropped ones included, so the cut always
            // falls on a character boundary.
            wtf8::decode(text, pos);
        }
        text = text.substr(0, pos);
    }
    std::size_t pos = 0, n = text.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    while (pos < n) {
        std::size_t start = pos;
        while (pos + 8 <= n && plainAsciiWord(bytes + pos)) pos += 8;
        while (pos < n && !kSpecial[bytes[pos]]) ++pos;
        // The copied run is the bytes skipped first eight at a time, then one at a time, up to the
        // next byte kSpecial flags.
        out.append(text.data() + start, pos - start);
        if (pos < n) appendSpecial(out, text, pos);
    }
}

namespace {

// Writes the sheet part: dimension, then one row element per row and one c element per cell.
bool writeSheet(const XlsxRows& rows, std::size_t widest, OutputSink& sink)
{
    // Indexed by column number from 1 and built once, so each cell only appends this prefix and
    // the row number.
    std::vector<std::string> cellStart(widest + 1); // `<c r="` and the column's letters
    for (std::size_t c = 1; c <= widest; ++c) cellStart[c] = "<c r=\"" + columnLetters(c);

    std::size_t rowCount = rows.rowCount();
    SinkWriter writer(sink);
    std::string& out = writer.buffer();
    out.append(kDeclaration).append("<worksheet xmlns=\"").append(kMainNamespace).append("\"><dimension ref=\"A1");
    // An empty sheet keeps the ref A1; 10 rows with at most 3 cells give A1:C10.
    if (rowCount > 0 && widest > 0) out.append(":").append(columnLetters(widest)).append(std::to_string(rowCount));
    out.append("\"/><sheetData>");

    std::string scratch;
    char number[24];
    for (std::size_t r = 0; r < rowCount; ++r) {
        std::string_view rowText(number, std::to_chars(number, number + sizeof number, r + 1).ptr - number);
        std::size_t cells = rows.cellCount(r);
        out.append("<row r=\"").append(rowText).append(cells ? "\">" : "\"/>");
        for (std::size_t c = 0; c < cells; ++c) {
            // scratch is reused for every cell, so a text cell is appended before the next call
            // can overwrite it.
            XlsxCell cell = rows.cell(r, c, scratch);
            out.append(cellStart[c + 1]).append(rowText);
            if (cell.isNumber && std::isfinite(cell.number)) {
                out.append("\" t=\"n\"><v>");
                appendNumberText(out, cell.number);
                out.append("</v></c>");
                continue;
            }
            out.append("\" t=\"inlineStr\"><is><t xml:space=\"preserve\">");
            if (cell.isNumber) appendNumberText(out, cell.number); // never reached through a table: kept as text
            else appendXlsxText(out, cell.text);
            out.append("</t></is></c>");
        }
        if (cells) out.append("</row>");
        writer.maybeFlush();
    }
    out.append("</sheetData></worksheet>");
    return writer.flush();
}

// Takes in bytes only to learn their CRC-32 and length.
class MeasuringSink : public OutputSink {
public:
    bool write(std::string_view bytes) override
    {
        m_crc.update(bytes);
        m_size += bytes.size();
        return true;
    }
    ZipWriter::Known known() const { return {m_crc.value(), m_size}; }

private:
    Crc32 m_crc;
    std::uint64_t m_size = 0;
};

std::string zipError(const ZipWriter& zip)
{
    return zip.error().empty() ? std::string("write failed") : zip.error();
}

} // namespace

std::optional<std::string> xlsxSizeRefusal(std::size_t rows, std::size_t widestRow)
{
    if (rows <= kXlsxMaxRows && widestRow <= kXlsxMaxColumns) return std::nullopt;
    return "The table has " + std::to_string(rows) + " rows and " + std::to_string(widestRow)
        + " columns; an XLSX sheet holds at most 1048576 rows and 16384 columns";
}

std::optional<std::string> writeXlsx(const XlsxRows& rows, OutputSink& sink)
{
    std::size_t rowCount = rows.rowCount(), widest = 0;
    // The widest row is found by reading every row's cell count, before anything reaches the sink.
    for (std::size_t r = 0; r < rowCount; ++r) widest = std::max(widest, rows.cellCount(r));
    if (std::optional<std::string> refusal = xlsxSizeRefusal(rowCount, widest)) return refusal;

    ZipWriter zip(sink);
    bool ok = zip.addEntry("[Content_Types].xml", contentTypes())
        && zip.addEntry("_rels/.rels", relationships("officeDocument", "xl/workbook.xml"))
        && zip.addEntry("xl/workbook.xml", workbook())
        && zip.addEntry("xl/_rels/workbook.xml.rels", relationships("worksheet", "worksheets/sheet1.xml"));
    if (!ok) return zipError(zip);

    constexpr std::string_view kSheet = "xl/worksheets/sheet1.xml";
    if (sink.canRewrite()) {
        ok = zip.beginEntry(kSheet);
    } else {
        MeasuringSink measure;
        // This pass only feeds MeasuringSink, whose writes always return true; its CRC-32 and size
        // go into the entry header.
        writeSheet(rows, widest, measure);
        ok = zip.beginEntry(kSheet, measure.known());
    }
    // The second pass must produce the same bytes: endEntry fails when the data differs from the
    // measured CRC-32 or size.
    ok = ok && writeSheet(rows, widest, zip.entryData()) && zip.endEntry() && zip.finish();
    if (!ok) return zipError(zip);
    return std::nullopt;
}

} // namespace zendrel
