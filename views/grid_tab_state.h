#pragma once
// What a document tab keeps for its grid view besides the view itself: the grid's View state,
// the column width map, the row selection and what renders derive from whole tables.

#include "tables/view_state.h"
#include "views/grid_table_cache.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace zendrel {

// Table -> column name -> width in pixels.
using ColumnWidthMap = std::unordered_map<NodeId, std::unordered_map<std::string, int>>;

struct RowSelection {
    NodeIdSet rows;              // selected table rows
    std::optional<NodeId> table; // the table in which a row was last clicked
};

struct GridTabState {
    ViewState view;
    ColumnWidthMap widths;
    // Table -> columns whose width a person dragged: a number wider than such a column is
    // cut with "…" rather than widening it back.
    std::unordered_map<NodeId, std::unordered_set<std::string>> draggedWidths;
    RowSelection selection;
    GridTableCache tables;  // derived from whole tables by the last render
};

} // namespace zendrel
