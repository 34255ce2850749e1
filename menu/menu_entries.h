#pragma once
// What the context menu of a document view offers, as plain records: the items of a right-click
// in the grid (by the clicked value, the table around it, the row selection and the grid's state)
// and the two items of the flat table. The widget and the actions live with the menu feature.

#include "core/document_store.h"
#include "core/path.h"
#include "views/grid_tab_state.h"
#include "tables/row_sort.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zendrel {

enum class MenuAction {
    CopyValue,
    CopySubtree,
    ExportSubtree,
    CopyTypeScript,
    CopyJsonSchema,
    CopyPath,
    ExpandChildren,
    CollapseChildren,
    CopyTable,
    ExportTableCsv,
    ExportTableXlsx,
    ExportTableMarkdown,
    CopySelectedRows,
    ExportSelectedRows,
    ClearFilters,
    ExportFlatCsv,
    ExportFlatXlsx,
};

struct MenuEntry {
    MenuAction action;
    std::string label;
    bool operator==(const MenuEntry&) const = default;
};

// A grid table as its menu items write it: the array, its Path, union columns, the rows it shows
// in their order, whether it is written flipped, the selected rows (in that order) and whether
// column filters hold rows back.
struct GridMenuTable {
    NodeId array = 0;
    Path path;
    std::vector<std::string> columns;
    RowOrder order;
    bool flipped = false;
    std::vector<std::uint32_t> selected;
    bool hasColumnFilters = false;
};

// The table `array` around the value at `inside` (a Path within or equal to the table's), read
// from the tab's grid state; none when `array` is not on that Path or is not an array.
std::optional<GridMenuTable> gridMenuTable(const DocumentStore& store, GridTabState& grid, const Path& inside,
                                           NodeId array);

// The items of a right-click on the value at `path` (absent values give no value items),
// inside `table` when given.
std::vector<MenuEntry> gridMenuEntries(const DocumentStore& store, GridTabState& grid, const Path& path,
                                       const std::optional<GridMenuTable>& table);

// "Export flat table as CSV", "Export flat table as XLSX".
std::vector<MenuEntry> flatMenuEntries();

} // namespace zendrel
