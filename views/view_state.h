#pragma once
// The per-view state of a document's views: what is expanded, opened, sorted, flipped and
// filtered, all keyed by path keys so it survives every render and every edit.

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace zendrel {

inline constexpr std::size_t kChunkSize = 1000;
inline constexpr std::size_t kExpandBudget = 5000;
inline constexpr std::size_t kExpandAllThreshold = 200000;
// Full expansion leaves containers nested deeper than this below its start collapsed: path
// keys grow with depth, so the keys of every level of a very deep document would need memory
// quadratic in its depth.
inline constexpr std::size_t kFullExpansionDepth = 10000;

using KeySet = std::unordered_set<std::string>;

enum class SortDir { Asc, Desc };

struct SortRecord {
    std::string col;
    SortDir dir = SortDir::Asc;
    bool operator==(const SortRecord&) const = default;
};

// Set by the search and query bars from a match result.
struct FilterRecord {
    KeySet matches;
    KeySet ancestors;     // ancestor keys of every match
    bool subtrees = false; // a structural query: a match stands for its whole subtree
};

// Column name -> excluded value keys of that column.
using ColumnFilterMap = std::unordered_map<std::string, KeySet>;

struct ViewState {
    KeySet expanded;
    KeySet expandedChunks;
    KeySet tableOff;
    std::unordered_map<std::string, SortRecord> sort;
    KeySet flipped;
    std::optional<FilterRecord> filter;
    std::unordered_map<std::string, ColumnFilterMap> colFilters;
};

} // namespace zendrel
