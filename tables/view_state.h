#pragma once
// The per-view state of a document's views: what is expanded, opened, sorted, flipped and
// filtered, by NodeId of the loaded document (values keep their ids through every edit), so a
// render tests membership without building path keys.

#include "tables/node_set.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace zendrel {

inline constexpr std::size_t kChunkSize = 1000;
inline constexpr std::size_t kExpandBudget = 5000;
inline constexpr std::size_t kExpandAllThreshold = 200000;

using KeySet = std::unordered_set<std::string>;

enum class SortDir { Asc, Desc };

struct SortRecord {
    std::string col;
    SortDir dir = SortDir::Asc;
    bool operator==(const SortRecord&) const = default;
};

// What the search or query filter keeps: its matches and every ancestor of a match. Shared by
// the views and immutable once set.
class FilterRecord {
public:
    virtual ~FilterRecord() = default;
    virtual bool isMatch(NodeId n) const = 0;
    // A proper ancestor of some match (a match may be one as well).
    virtual bool isAncestor(NodeId n) const = 0;
    // A structural query: a match stands for its whole subtree.
    virtual bool subtrees() const = 0;
};

// Column name -> excluded value keys of that column.
using ColumnFilterMap = std::unordered_map<std::string, KeySet>;

struct ViewState {
    NodeBitSet expanded;
    ChunkSet expandedChunks;
    NodeIdSet tableOff;
    std::unordered_map<NodeId, SortRecord> sort; // by table
    NodeIdSet flipped;
    std::shared_ptr<const FilterRecord> filter;
    std::unordered_map<NodeId, ColumnFilterMap> colFilters; // by table
};

} // namespace zendrel
