/*
 * Turns a table source into the row indices a view shows. tableRowOrder first sorts on the sort
 * record's column when findColumn finds it, and otherwise keeps the source order. It then drops
 * the rows whose cellValueKey is in an active column filter's excluded set. A filter is active
 * only when its set is non-empty and the table has its column id. pruneColumnFilters removes the
 * entries for missing columns from a filter map.
 */
#include "tables/table_row_order.h"

#include "tables/table_cells.h"

#include <algorithm>
#include <numeric>

namespace zendrel {

std::optional<std::size_t> findColumn(const TableSource& source, std::string_view id)
{
    // This is a linear scan over the columns; when ids repeat, the first column with the id wins.
    for (std::size_t c = 0; c < source.columnCount(); ++c)
        if (source.columnId(c) == id)
            return c;
    return std::nullopt;
}

namespace {

// The filters that exclude something, each with its column; a filter on a column the table
// lacks excludes nothing.
std::vector<std::pair<std::size_t, const KeySet*>> activeFilters(const TableSource& source, const ColumnFilterMap& filters)
{
    std::vector<std::pair<std::size_t, const KeySet*>> active;
    for (const auto& [id, excluded] : filters)
        if (!excluded.empty())
            if (std::optional<std::size_t> column = findColumn(source, id))
                active.emplace_back(*column, &excluded);
    return active;
}

bool passes(const TableSource& source, std::size_t row, const std::vector<std::pair<std::size_t, const KeySet*>>& active)
{
    for (const auto& [column, excluded] : active)
        if (excluded->contains(cellValueKey(source, row, column)))
            return false;
    return true;
}

} // namespace

bool rowPassesColumnFilters(const TableSource& source, std::size_t row, const ColumnFilterMap& filters)
{
    return passes(source, row, activeFilters(source, filters));
}

RowOrder tableRowOrder(const TableSource& source, const SortRecord* sort, const ColumnFilterMap* filters)
{
    RowOrder order;
    // A null sort record, or one naming a column the table lacks, gives the identity order
    // 0..rowCount-1.
    if (std::optional<std::size_t> column = sort ? findColumn(source, sort->col) : std::nullopt) {
        order = sortColumn(source, *column, sort->dir);
    } else {
        order.resize(source.rowCount());
        std::iota(order.begin(), order.end(), 0u);
    }
    if (filters) {
        // The active filters are resolved to column indices once, so the check for each row does
        // no column lookups.
        const auto active = activeFilters(source, *filters);
        if (!active.empty())
            std::erase_if(order, [&](std::uint32_t r) { return !passes(source, r, active); });
    }
    return order;
}

void pruneColumnFilters(ColumnFilterMap& filters, const TableSource& source)
{
    std::erase_if(filters, [&](const auto& entry) { return !findColumn(source, entry.first); });
}

} // namespace zendrel
