/*
 * Builds the context menu's item lists and the table description the items act on. gridMenuTable
 * uses prefixLeadingTo to check that the array lies on the clicked Path. It then reads the grid's
 * view state for union columns, visible row order, flip state, selected rows and column filters.
 * gridMenuEntries turns the clicked value and that table into labelled MenuEntry records in menu
 * order, and flatMenuEntries returns a fixed pair.
 */
#include "menu/menu_entries.h"

#include "analysis/export/table_layout.h"
#include "views/grid_model.h"

namespace zendrel {

namespace {

// The prefix of `path` that leads to `target`, found in one walk from the root.
std::optional<Path> prefixLeadingTo(const DocumentStore& store, const Path& path, NodeId target)
{
    // target is checked before each step, so a target at the root gives an empty prefix. Example:
    // path ["items", 2, "name"] with target being the items array gives ["items"].
    NodeId node = store.root();
    for (std::size_t i = 0;; ++i) {
        if (node == target)
            return Path(path.begin(), path.begin() + std::ptrdiff_t(i));
        // The Path was used up without meeting target, so target is not on it.
        if (i == path.size())
            return std::nullopt;
        const PathSegment& segment = path[i];
        if (segment.isIndex) {
            // A segment that does not fit the node, by the wrong kind or an index past the end,
            // ends the walk with none.
            if (store.kind(node) != ValueKind::Array || segment.index >= store.size(node))
                return std::nullopt;
            node = store.child(node, std::size_t(segment.index));
        } else {
            std::optional<NodeId> member = store.kind(node) == ValueKind::Object ? store.member(node, segment.key)
                                                                                : std::nullopt;
            if (!member)
                return std::nullopt;
            node = *member;
        }
    }
}

std::string countedLabel(const char* verb, std::size_t n, const char* what)
{
    // Example: ("Copy", 1, "TSV") gives "Copy 1 selected row as TSV"; any other count, zero
    // included, takes the plural.
    return std::string(verb) + " " + std::to_string(n) + (n == 1 ? " selected row as " : " selected rows as ") + what;
}

} // namespace

std::optional<GridMenuTable> gridMenuTable(const DocumentStore& store, GridTabState& grid, const Path& inside,
                                           NodeId array)
{
    if (store.kind(array) != ValueKind::Array)
        return std::nullopt;
    std::optional<Path> path = prefixLeadingTo(store, inside, array);
    if (!path)
        return std::nullopt;
    GridMenuTable table;
    table.array = array;
    table.path = std::move(*path);
    table.columns = unionColumns(store, array);
    ViewState& view = grid.view;
    table.order = visibleRowOrder(view, store, array, withinMatch(view, store, table.path), table.columns);
    // A table is written flipped only when the view flipped it and it has at most kFlipLimit
    // elements; a larger array marked flipped is written unflipped.
    table.flipped = view.flipped.contains(array) && store.size(array) <= kFlipLimit;
    const RowSelection& selection = grid.selection;
    // The selection counts only when it belongs to this array and the table is not flipped. Rows
    // are collected in visible order, so selected rows hidden by filters are left out.
    if (!selection.rows.empty() && selection.table == array && !table.flipped) {
        for (std::uint32_t row : table.order)
            if (selection.rows.contains(store.child(array, row)))
                table.selected.push_back(row);
    }
    auto filters = view.colFilters.find(array);
    // An entry whose filter set is empty counts as no filters.
    table.hasColumnFilters = filters != view.colFilters.end() && !filters->second.empty();
    return table;
}

std::vector<MenuEntry> gridMenuEntries(const DocumentStore& store, GridTabState&, const Path& path,
                                       const std::optional<GridMenuTable>& table)
{
    std::vector<MenuEntry> items;
    std::optional<NodeId> value = store.valueAt(path);
    // Scalars get Copy value; containers get the subtree, type and schema items and the
    // expand/collapse pair. Copy path is offered for every click, including an absent value.
    const bool container = value && store.isContainer(*value);
    if (value && !container)
        items.push_back({MenuAction::CopyValue, "Copy value"});
    if (container) {
        items.push_back({MenuAction::CopySubtree, "Copy subtree as JSON"});
        items.push_back({MenuAction::ExportSubtree, "Export subtree as JSON\u2026"});
        items.push_back({MenuAction::CopyTypeScript, "Copy TypeScript type"});
        items.push_back({MenuAction::CopyJsonSchema, "Copy JSON Schema"});
    }
    items.push_back({MenuAction::CopyPath, "Copy path"});
    if (container) {
        items.push_back({MenuAction::ExpandChildren, "Expand all children"});
        items.push_back({MenuAction::CollapseChildren, "Collapse children"});
    }
    if (!table)
        return items;
    items.push_back({MenuAction::CopyTable, "Copy table as TSV"});
    items.push_back({MenuAction::ExportTableCsv, "Export table as CSV\u2026"});
    items.push_back({MenuAction::ExportTableXlsx, "Export table as XLSX\u2026"});
    items.push_back({MenuAction::ExportTableMarkdown, "Export table as Markdown\u2026"});
    // The selected-row items appear only with at least one selected row, and their labels carry
    // the count.
    if (std::size_t n = table->selected.size()) {
        items.push_back({MenuAction::CopySelectedRows, countedLabel("Copy", n, "TSV")});
        items.push_back({MenuAction::ExportSelectedRows, countedLabel("Export", n, "CSV\u2026")});
    }
    if (table->hasColumnFilters)
        items.push_back({MenuAction::ClearFilters, "Clear all filters in this table"});
    return items;
}

std::vector<MenuEntry> flatMenuEntries()
{
    return {{MenuAction::ExportFlatCsv, "Export flat table as CSV"},
            {MenuAction::ExportFlatXlsx, "Export flat table as XLSX"}};
}

} // namespace zendrel
