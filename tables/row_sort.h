#pragma once
// Ordering of table cells and the row order of a table sorted on one column.

#include "core/document_store.h"
#include "tables/view_state.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace zendrel {

class TableSource;

using RowOrder = std::vector<std::uint32_t>;

// Orders two present cells: numbers numerically, booleans false first, anything else by the
// UTF-16 code unit order of their text forms.
int compareValues(const DocumentStore& store, NodeId a, NodeId b);
// UTF-16 code unit order of two WTF-8 texts.
int compareUtf16(std::string_view a, std::string_view b);

// Stable sort of the row indices on a column; rows lacking it go last in both directions.
RowOrder sortRows(const DocumentStore& store, NodeId array, std::string_view column, SortDir dir);

// The same over cells already gathered: `present` holds (row, cell) in row order, `absent` the
// rows without a cell, which follow in their order.
RowOrder sortCells(const DocumentStore& store, const std::vector<std::pair<std::uint32_t, NodeId>>& present,
                   const RowOrder& absent, SortDir dir);

// Stable sort of the rows of any table source on one of its columns, as sortRows orders them;
// a column of store values only takes the compact entries of sortCells.
RowOrder sortColumn(const TableSource& source, std::size_t column, SortDir dir);

} // namespace zendrel
