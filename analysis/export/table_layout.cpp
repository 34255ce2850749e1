/*
 * Lays a TableSource out as a grid: unflipped, grid row r > 0 shows written row r − 1; flipped,
 * grid column c > 0 shows it, source labels fill column 0 and row 0 holds the written row indices.
 */
#include "analysis/export/table_layout.h"

#include "core/number_text.h"
#include "core/text_forms.h"
#include "tables/table_cells.h"

#include <algorithm>
#include <charconv>

namespace zendrel {

// The flip limit is tested against the source's full row count, not the rows written, and a
// selection always turns flipping off.
TableLayout::TableLayout(const TableSource& source, RowOrder order, bool flipped,
                         const std::vector<std::uint32_t>* selected)
    : m_source(source), m_rows(std::move(order)),
      m_flipped(flipped && !selected && source.rowCount() <= kFlipLimit)
{
    if (!selected) return;
    // The selection is sorted once so each row of the order is tested by binary search; duplicates
    // in it change nothing, and the order's own sequence is kept.
    std::vector<std::uint32_t> chosen(*selected);
    std::sort(chosen.begin(), chosen.end());
    std::erase_if(m_rows, [&](std::uint32_t r) { return !std::binary_search(chosen.begin(), chosen.end(), r); });
}

std::size_t TableLayout::rowCount() const
{
    // One header row plus a row per written row, or per source column when flipped: 3 columns and
    // 2 written rows give 3 rows by 3 columns unflipped and 4 by 3 flipped.
    return 1 + (m_flipped ? m_source.columnCount() : m_rows.size());
}

std::size_t TableLayout::columnCount() const
{
    return m_flipped ? 1 + m_rows.size() : m_source.columnCount();
}

TableLayout::Cell TableLayout::cell(std::size_t row, std::size_t column) const
{
    Cell c;
    if (!m_flipped) {
        if (row == 0) c.label = m_source.columnLabel(column);
        else c.kind = Cell::Kind::Value, c.value = m_source.cell(m_rows[row - 1], column);
        return c;
    }
    if (column == 0) {
        // Row 0 of column 0 is the corner and keeps an empty label.
        if (row > 0) c.label = m_source.columnLabel(row - 1);
    } else if (row == 0) {
        c.kind = Cell::Kind::RowIndex;
        c.rowIndex = m_rows[column - 1];
    } else {
        c.kind = Cell::Kind::Value;
        c.value = m_source.cell(m_rows[column - 1], row - 1);
    }
    return c;
}

std::string_view layoutCellText(const TableLayout& layout, const TableLayout::Cell& cell, std::string& scratch)
{
    scratch.clear();
    switch (cell.kind) {
    case TableLayout::Cell::Kind::Label: return cell.label;
    case TableLayout::Cell::Kind::RowIndex: {
        char digits[16];
        // Sixteen bytes hold the ten digits a 32-bit index can need.
        scratch.append(digits, std::to_chars(digits, digits + sizeof digits, cell.rowIndex).ptr);
        return scratch;
    }
    case TableLayout::Cell::Kind::Value: break;
    }
    const TableCell& v = cell.value;
    if (!v.present()) return {};
    const TableSource& source = layout.source();
    switch (cellKind(source, v)) {
    case ValueKind::String:
        // Strings held in the store are returned in place, without a copy.
        if (v.kind == TableCell::Kind::Node) return cellString(source, v);
        scratch.assign(cellString(source, v)); // the cell may die before its text is used
        return scratch;
    case ValueKind::Number: appendNumberText(scratch, cellNumber(source, v)); return scratch;
    case ValueKind::Boolean: return cellBoolean(source, v) ? "true" : "false";
    case ValueKind::Null: return "null";
    case ValueKind::Object:
    case ValueKind::Array: scratch = containerSummary(source.store(), v.node); return scratch;
    }
    return {};
}

} // namespace zendrel
