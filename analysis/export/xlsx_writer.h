#pragma once
// The smallest spreadsheet package that spreadsheet programs open: one sheet "Sheet1" of
// inline strings and number cells, no styles, in a ZIP container stored without compression.
// The sheet is streamed cell by cell; the five parts come in a fixed order and byte layout.

#include "analysis/export/output_sink.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zendrel {

inline constexpr std::size_t kXlsxMaxRows = 1048576;
inline constexpr std::size_t kXlsxMaxColumns = 16384;
inline constexpr std::size_t kXlsxMaxCellText = 32767; // UTF-16 code units

// A finite number, or a text (WTF-8).
struct XlsxCell {
    bool isNumber = false;
    double number = 0;
    std::string_view text;

    static XlsxCell ofNumber(double n) { XlsxCell c; c.isNumber = true; c.number = n; return c; }
    static XlsxCell ofText(std::string_view t) { XlsxCell c; c.text = t; return c; }
};

// The rows of the sheet; rows may have different numbers of cells.
class XlsxRows {
public:
    virtual ~XlsxRows() = default;
    virtual std::size_t rowCount() const = 0;
    virtual std::size_t cellCount(std::size_t row) const = 0;
    // A text cell may point into `scratch`, which the caller keeps until the cell is written.
    virtual XlsxCell cell(std::size_t row, std::size_t column, std::string& scratch) const = 0;
};

// Bijective base 26: 1 is A, 26 is Z, 27 is AA, 16384 is XFD.
std::string columnLetters(std::size_t n);

// Appends a cell text as inline-string content: control characters other than tab and line
// feed dropped (a carriage return kept as a character reference), U+FFFE and U+FFFF dropped,
// lone surrogates as U+FFFD, & < > " escaped, cut at 32,767 code units (never inside a pair).
void appendXlsxText(std::string& out, std::string_view text);

// The refusal of a table beyond a sheet's size (rows, and cells of the longest row), or nothing.
std::optional<std::string> xlsxSizeRefusal(std::size_t rows, std::size_t widestRow);

// Writes the workbook to `sink`; returns the failure text, or nothing on success. A table
// beyond 1,048,576 rows or 16,384 columns is refused before anything is written. A sink that
// cannot rewrite gets the sheet computed twice (sizes first, then the bytes).
std::optional<std::string> writeXlsx(const XlsxRows& rows, OutputSink& sink);

} // namespace zendrel
