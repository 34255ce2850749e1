/*
 * Turns a TableLayout into TSV, CSV or Markdown text streamed row by row through a SinkWriter, or
 * hands it to the XLSX writer as cells. Each text format escapes a cell with its own routine,
 * which scans for a small set of special bytes and copies the runs between them unchanged. Values
 * reach these routines as layoutCellText gives them, while XLSX keeps store strings and finite
 * numbers as they are.
 */
#include "analysis/export/table_text.h"

#include "analysis/export/well_formed_text.h"
#include "analysis/export/xlsx_writer.h"
#include "core/number_text.h"
#include "tables/table_cells.h"

#include <array>
#include <cmath>
#include <initializer_list>

namespace zendrel {

std::optional<TableFormat> tableFormatFromName(std::string_view name)
{
    // Names are matched exactly, so "CSV" or "txt" give nullopt.
    if (name == "tsv") return TableFormat::Tsv;
    if (name == "csv") return TableFormat::Csv;
    if (name == "md") return TableFormat::Markdown;
    if (name == "xlsx") return TableFormat::Xlsx;
    return std::nullopt;
}

std::string_view tableFormatExtension(TableFormat format)
{
    switch (format) {
    case TableFormat::Tsv: return "tsv";
    case TableFormat::Csv: return "csv";
    case TableFormat::Markdown: return "md";
    case TableFormat::Xlsx: return "xlsx";
    }
    return {};
}

std::string_view tableFormatMediaType(TableFormat format)
{
    switch (format) {
    case TableFormat::Tsv: return "text/tab-separated-values;charset=utf-8";
    case TableFormat::Csv: return "text/csv;charset=utf-8";
    case TableFormat::Markdown: return "text/markdown;charset=utf-8";
    case TableFormat::Xlsx: return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    }
    return {};
}

namespace {

using ByteSet = std::array<bool, 256>;

constexpr ByteSet byteSet(std::initializer_list<unsigned char> bytes)
{
    // Built at compile time, the table answers per byte whether it is special.
    ByteSet set{};
    for (unsigned char b : bytes) set[b] = true;
    return set;
}

// 0xED is the lead byte of every three-byte UTF-8 sequence that could encode a surrogate, so CSV
// and Markdown stop there and pass those bytes through appendWellFormed.
constexpr ByteSet kTsvSpecial = byteSet({'\t', '\r', '\n'});
constexpr ByteSet kCsvSpecial = byteSet({'"', ',', '\r', '\n', 0xED});
constexpr ByteSet kMarkdownSpecial = byteSet({'\\', '|', '\r', '\n', 0xED});

// Position of the first byte of the set at or after `pos`, or the text's size.
std::size_t findSpecial(std::string_view text, std::size_t pos, const ByteSet& set)
{
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    while (pos < text.size() && !set[b[pos]]) ++pos;
    return pos;
}

// Each run of tabs, carriage returns and line feeds becomes one space; nothing else changes.
void appendTsvCell(std::string& out, std::string_view text)
{
    // The text a, tab, CR, LF, b becomes "a b": one space is written and the inner loop then skips
    // the whole run.
    std::size_t start = 0, pos = findSpecial(text, 0, kTsvSpecial);
    while (pos < text.size()) {
        out.append(text.substr(start, pos - start)).push_back(' ');
        while (pos < text.size() && kTsvSpecial[static_cast<unsigned char>(text[pos])]) ++pos;
        start = pos;
        pos = findSpecial(text, pos, kTsvSpecial);
    }
    out.append(text.substr(start));
}

// Quoted (with inner quotes doubled) when it holds a quote, comma, CR or LF.
void appendCsvCell(std::string& out, std::string_view text)
{
    std::size_t first = findSpecial(text, 0, kCsvSpecial);
    if (first == text.size()) {
        out.append(text);
        return;
    }
    // The first special byte may be 0xED, which needs no quotes, so quoting is decided by
    // searching the rest for a quote, comma, CR or LF.
    bool quote = text.find_first_of("\",\r\n", first) != std::string_view::npos;
    if (quote) out.push_back('"');
    std::size_t start = 0;
    for (std::size_t pos = first; pos < text.size(); pos = findSpecial(text, pos, kCsvSpecial)) {
        out.append(text.substr(start, pos - start));
        if (text[pos] == '"') {
            out.append("\"\"");
            start = ++pos;
        } else if (static_cast<unsigned char>(text[pos]) == 0xED) {
            // A sequence cut short by the text's end is passed on with only the bytes that exist.
            std::size_t end = std::min(text.size(), pos + 3);
            appendWellFormed(out, text.substr(pos, end - pos));
            start = pos = end;
        } else {
            // A comma, CR or LF stays as it is inside the quotes: start is left on it so the next
            // append copies it.
            start = pos++;
        }
    }
    out.append(text.substr(start));
    if (quote) out.push_back('"');
}

// Backslash and bar escaped; CR LF, LF and a lone CR each become "<br>".
void appendMarkdownCell(std::string& out, std::string_view text)
{
    std::size_t start = 0;
    for (std::size_t pos = findSpecial(text, 0, kMarkdownSpecial); pos < text.size();
         pos = findSpecial(text, pos, kMarkdownSpecial)) {
        out.append(text.substr(start, pos - start));
        switch (text[pos]) {
        case '\\': out.append("\\\\"); ++pos; break;
        case '|': out.append("\\|"); ++pos; break;
        case '\r':
            out.append("<br>");
            // A CR followed by LF is consumed as one break, so CR LF gives one "<br>", not two.
            pos += (pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
            break;
        case '\n': out.append("<br>"); ++pos; break;
        default: { // 0xED
            std::size_t end = std::min(text.size(), pos + 3);
            appendWellFormed(out, text.substr(pos, end - pos));
            pos = end;
        }
        }
        start = pos;
    }
    out.append(text.substr(start));
}

bool writeText(const TableLayout& layout, TableFormat format, OutputSink& sink)
{
    // Cells are appended straight into the writer's buffer, and maybeFlush runs after each row, so
    // pieces handed to the sink end where a row ends.
    SinkWriter writer(sink);
    std::string& out = writer.buffer();
    std::string scratch;
    std::size_t rows = layout.rowCount(), columns = layout.columnCount();
    // CSV starts with a UTF-8 byte order mark and separates rows with CR LF; a separator goes
    // before each row but the first, so no format ends with a line break.
    if (format == TableFormat::Csv) out.append("\xEF\xBB\xBF");
    for (std::size_t r = 0; r < rows; ++r) {
        if (r > 0) out.append(format == TableFormat::Csv ? "\r\n" : "\n");
        if (format == TableFormat::Markdown) out.append("| ");
        for (std::size_t c = 0; c < columns; ++c) {
            std::string_view text = layoutCellText(layout, layout.cell(r, c), scratch);
            switch (format) {
            case TableFormat::Tsv:
                if (c > 0) out.push_back('\t');
                appendTsvCell(out, text);
                break;
            case TableFormat::Csv:
                if (c > 0) out.push_back(',');
                if (columns == 1 && text.empty()) out.append("\"\""); // a blank line would be skipped by readers
                else appendCsvCell(out, text);
                break;
            default:
                if (c > 0) out.append(" | ");
                appendMarkdownCell(out, text);
                break;
            }
        }
        if (format == TableFormat::Markdown) {
            out.append(" |");
            // The Markdown separator row of "---" cells follows the header, one per column.
            if (r == 0) {
                out.append("\n| ");
                for (std::size_t c = 0; c < columns; ++c) out.append(c > 0 ? " | ---" : "---");
                out.append(" |");
            }
        }
        writer.maybeFlush();
    }
    return writer.flush();
}

// The layout as XLSX cells: finite numbers stay numbers, everything else is text.
class LayoutXlsxRows : public XlsxRows {
public:
    explicit LayoutXlsxRows(const TableLayout& layout)
        : m_layout(layout), m_source(layout.source()), m_columns(layout.columnCount())
    {
    }
    std::size_t rowCount() const override { return m_layout.rowCount(); }
    // Every grid row has the same width, so the column count is read once.
    std::size_t cellCount(std::size_t) const override { return m_columns; }
    XlsxCell cell(std::size_t row, std::size_t column, std::string& scratch) const override
    {
        TableLayout::Cell c = m_layout.cell(row, column);
        // Only present values take the shortcut; labels, row indices and absent cells go through
        // layoutCellText.
        if (c.kind == TableLayout::Cell::Kind::Value && c.value.present()) {
            // Strings of the store and finite numbers, the bulk of any table, without the general path.
            ValueKind kind = cellKind(m_source, c.value);
            if (kind == ValueKind::String && c.value.kind == TableCell::Kind::Node)
                return XlsxCell::ofText(cellString(m_source, c.value));
            // Non-finite numbers fall through to the text path and are written as their number
            // text.
            if (kind == ValueKind::Number && std::isfinite(cellNumber(m_source, c.value)))
                return XlsxCell::ofNumber(cellNumber(m_source, c.value));
        }
        return XlsxCell::ofText(layoutCellText(m_layout, c, scratch));
    }

private:
    const TableLayout& m_layout;
    const TableSource& m_source;
    std::size_t m_columns;
};

std::string sinkError(const OutputSink& sink)
{
    // A sink that fails without a reason still yields a failure text.
    std::string why = sink.error();
    return why.empty() ? std::string("write failed") : why;
}

} // namespace

std::optional<std::string> writeTable(const TableLayout& layout, TableFormat format, OutputSink& sink)
{
    if (format == TableFormat::Xlsx) return writeXlsx(LayoutXlsxRows(layout), sink);
    if (!writeText(layout, format, sink)) return sinkError(sink);
    return std::nullopt;
}

std::string tableText(const TableLayout& layout, TableFormat format)
{
    std::string out;
    StringSink sink(out);
    // StringSink::write always succeeds, so the returned text holds the whole layout.
    writeText(layout, format, sink);
    return out;
}

} // namespace zendrel
