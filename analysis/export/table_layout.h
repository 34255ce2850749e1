#pragma once
// The common grid of cells every table format writes: a header row of column labels and one
// row per written row index, or, flipped, a header row of row indices and one row per column.

#include "tables/row_sort.h"
#include "tables/table_source.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zendrel {

// Largest table that is written flipped (the flip limit of the grid).
inline constexpr std::size_t kFlipLimit = 1000;

class TableLayout {
public:
    // `order`: the row indices to write, in order. With `selected`, only the rows of the order
    // that are in it are written (still in order), never flipped. `flipped` is honoured only
    // for a table of at most kFlipLimit rows.
    TableLayout(const TableSource& source, RowOrder order, bool flipped,
                const std::vector<std::uint32_t>* selected = nullptr);

    const TableSource& source() const { return m_source; }
    const RowOrder& writtenRows() const { return m_rows; }
    bool flipped() const { return m_flipped; }
    // Layout rows, the header row included; every row has columnCount() cells.
    std::size_t rowCount() const;
    std::size_t columnCount() const;

    struct Cell {
        enum class Kind : std::uint8_t { Label, RowIndex, Value };
        Kind kind = Kind::Label;
        std::string_view label; // Label: a header text (empty for the flipped corner)
        std::uint32_t rowIndex = 0;
        TableCell value;
    };
    Cell cell(std::size_t row, std::size_t column) const;

private:
    const TableSource& m_source;
    RowOrder m_rows;
    bool m_flipped;
};

// The text of a layout cell before a format's own escaping: labels as they are, row indices in
// decimal, and values as in TSV, CSV and Markdown (nothing for absent, "null", the container
// summary, the string, the number text, "true" or "false"). May point into `scratch`.
std::string_view layoutCellText(const TableLayout& layout, const TableLayout::Cell& cell, std::string& scratch);

} // namespace zendrel
