#pragma once
// The row order of any table source as the views show it: sorted on the sort record's column
// (when the table has it), then without the rows a column filter excludes. Sort records and
// column filters name columns by their column id.

#include "tables/row_sort.h"
#include "tables/table_source.h"
#include "tables/view_state.h"

#include <cstddef>
#include <optional>

namespace zendrel {

// The column whose id is `id`, if the table has one.
std::optional<std::size_t> findColumn(const TableSource& source, std::string_view id);

// False when a column filter excludes the row's value of its column.
bool rowPassesColumnFilters(const TableSource& source, std::size_t row, const ColumnFilterMap& filters);

// Sorted (when the sort column is a column of the table) and column-filtered row indices.
RowOrder tableRowOrder(const TableSource& source, const SortRecord* sort, const ColumnFilterMap* filters);

// Drops the filters of columns the table does not have.
void pruneColumnFilters(ColumnFilterMap& filters, const TableSource& source);

} // namespace zendrel
