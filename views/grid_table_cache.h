#pragma once
// What grid renders derive from whole tables (auto-table candidacy, union columns, row order
// under sort and column filters, the column-filtered row count), kept between renders of one
// tab and recomputed when the store is edited or the table's sort or column filters change.

#include "core/document_store.h"
#include "tables/view_state.h"
#include "views/grid_model.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zendrel {

class GridTableCache {
public:
    // Arrays smaller than this are derived afresh every render: cheaper than a lookup.
    static constexpr std::size_t kMinRows = 256;
    static bool worthCaching(const DocumentStore& store, NodeId array)
    {
        return store.kind(array) == ValueKind::Array && store.size(array) >= kMinRows;
    }

    bool isTableCandidate(const DocumentStore& store, NodeId array);
    const std::vector<std::string>& unionColumns(const DocumentStore& store, NodeId array);
    // The table's rows sorted (by `sort` when it names a union column) and column-filtered.
    const RowOrder& rowOrder(const DocumentStore& store, NodeId array,
                             const SortRecord* sort, const ColumnFilterMap* filters);
    // How many rows pass the column filters, in any order.
    std::size_t filteredCount(const DocumentStore& store, NodeId array,
                              const ColumnFilterMap& filters);

    // Marks every entry unused; `endRender` then drops those the render did not ask for.
    void beginRender();
    void endRender();
    void clear() { m_entries.clear(); }
    std::size_t size() const { return m_entries.size(); }

private:
    struct Stamp {
        const DocumentStore* store = nullptr;
        const char* text = nullptr;
        std::size_t values = 0;
        std::uint64_t revision = 0;
        NodeId array = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        Stamp stamp;
        bool used = true;
        std::optional<bool> candidate;
        std::optional<std::vector<std::string>> columns;
        bool hasOrder = false;
        std::optional<SortRecord> orderSort; // the sort applied, when it named a union column
        ColumnFilterMap orderFilters;
        RowOrder order;
        std::optional<ColumnFilterMap> countFilters;
        std::size_t count = 0;
    };
    Entry& entry(const DocumentStore& store, NodeId array);

    std::unordered_map<NodeId, Entry> m_entries; // by table
};

} // namespace zendrel
