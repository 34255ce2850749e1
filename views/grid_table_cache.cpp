/*
 * Keeps what grid renders derive from whole tables, one entry per array node, between renders of a
 * tab. Each entry carries a stamp of the store's address, its text buffer, value count, revision
 * and the array; a stamp that differs wipes the entry before it is used. Every accessor fills its
 * slot on first use through the free function of the same name. Row order is recomputed only when
 * the applied sort or the active filters change, and the filtered count reuses that order when its
 * filters match. A render brackets its calls with beginRender and endRender, so entries it did not
 * ask for are dropped.
 */
#include "views/grid_table_cache.h"

#include <algorithm>

namespace zendrel {

namespace {

// The filters that exclude something; a column with nothing excluded filters nothing.
ColumnFilterMap activeFilters(const ColumnFilterMap* filters)
{
    // An empty result is the same key as no filters at all, so both share one cached order.
    ColumnFilterMap active;
    if (!filters)
        return active;
    for (const auto& [column, excluded] : *filters) {
        if (!excluded.empty())
            active.emplace(column, excluded);
    }
    return active;
}

} // namespace

GridTableCache::Entry& GridTableCache::entry(const DocumentStore& store, NodeId array)
{
    Stamp stamp{&store, store.text().data(), store.valueCount(), store.revision(), array};
    Entry& e = m_entries[array];
    // Any change in the stamp, such as another store, a moved text buffer or a new revision,
    // clears every cached result for the table at once.
    if (!(e.stamp == stamp)) {
        e = Entry();
        e.stamp = stamp;
    }
    // Read by endRender: an entry touched during this render survives it.
    e.used = true;
    return e;
}

bool GridTableCache::isTableCandidate(const DocumentStore& store, NodeId array)
{
    Entry& e = entry(store, array);
    if (!e.candidate)
        e.candidate = zendrel::isTableCandidate(store, array);
    return *e.candidate;
}

const std::vector<std::string>& GridTableCache::unionColumns(const DocumentStore& store, NodeId array)
{
    Entry& e = entry(store, array);
    if (!e.columns)
        e.columns = zendrel::unionColumns(store, array);
    return *e.columns;
}

const RowOrder& GridTableCache::rowOrder(const DocumentStore& store, NodeId array,
                                         const SortRecord* sort, const ColumnFilterMap* filters)
{
    const std::vector<std::string>& columns = unionColumns(store, array);
    Entry& e = entry(store, array);
    // A sort on a column the table lacks orders nothing; it shares the unsorted entry.
    std::optional<SortRecord> applied;
    if (sort && std::find(columns.begin(), columns.end(), sort->col) != columns.end())
        applied = *sort;
    // Filters are compared in their active form: {"age": {}} and no filters give the same empty
    // map and reuse one order.
    ColumnFilterMap active = activeFilters(filters);
    if (!e.hasOrder || e.orderSort != applied || e.orderFilters != active) {
        e.order = zendrel::rowOrder(store, array, columns, applied ? &*applied : nullptr, &active);
        e.orderSort = std::move(applied);
        e.orderFilters = std::move(active);
        e.hasOrder = true;
    }
    return e.order;
}

std::size_t GridTableCache::filteredCount(const DocumentStore& store, NodeId array,
                                          const ColumnFilterMap& filters)
{
    ColumnFilterMap active = activeFilters(&filters);
    Entry& e = entry(store, array);
    // When the cached order was filtered the same way, its length is the count and no second pass
    // is made.
    if (e.hasOrder && e.orderFilters == active)
        return e.order.size(); // sorting keeps every row
    // countFilters stays empty until a count has been made; an empty map inside it is a real key
    // meaning no active filters.
    if (!e.countFilters || *e.countFilters != active) {
        e.count = zendrel::rowOrder(store, array, unionColumns(store, array), nullptr, &active).size();
        e.countFilters = std::move(active);
    }
    return e.count;
}

void GridTableCache::beginRender()
{
    for (auto& [array, e] : m_entries)
        e.used = false;
}

void GridTableCache::endRender()
{
    std::erase_if(m_entries, [](const auto& item) { return !item.second.used; });
}

} // namespace zendrel
