// A table written from batches of copied cells gives the bytes of the table read directly, in
// every format and layout, and stops when its fetch says so.
#include "analysis/export/batched_table_source.h"
#include "menu/menu_entries.h"
#include "analysis/export/table_text.h"
#include "analysis/export/xlsx_writer.h"
#include "core/read_document.h"
#include "views/grid_table_source.h"

#include <gtest/gtest.h>

namespace zendrel {
namespace {

// Five rows that exercise most cell rules at once: a comma inside a value, an escaped quote and a
// newline, 1e21, null, a tab, a nested object and -0. A copied cell has to reproduce every one of
// them byte for byte.
const std::string kRows = R"([{"id": 1, "name": "a, b", "tags": ["x"]}, {"id": 2.5, "note": "say \"hi\"\nbye"},
  {"id": 1e21, "name": null, "ok": true}, {"name": "tab\there", "deep": {"k": [1, 2]}}, {"id": -0}])";

struct Table {
    DocumentStore store = std::move(*readDocument("t.json", std::string_view(kRows)).store);
    // direct is declared after store, so store is already filled when direct is built over its
    // root.
    GridTableSource direct{store, store.root()};
};

// Lays the source out in the given order and layout, and writes it through a StringSink into a
// string. writeTable answering nullopt means no failure. Comparing two results therefore compares
// exact bytes.
std::string written(const TableSource& source, RowOrder order, bool flipped, TableFormat format)
{
    std::string bytes;
    StringSink sink(bytes);
    TableLayout layout(source, std::move(order), flipped);
    EXPECT_EQ(writeTable(layout, format, sink), std::nullopt);
    return bytes;
}

TEST(BatchedTable, WritesTheBytesOfTheTableReadDirectly)
{
    Table t;
    // The same column list is passed as both column arguments of the batched source, so it lists
    // the direct table's columns.
    std::vector<std::string> columns(t.direct.columns());
    // A full order, a reversed subset with gaps, and a single row. Each is written in both layouts
    // and all four formats, which makes 3 × 2 × 4 = 24 writes.
    const RowOrder orders[] = {{0, 1, 2, 3, 4}, {4, 2, 0}, {3}};
    for (const RowOrder& order : orders) {
        for (bool flipped : {false, true}) {
            for (TableFormat format : {TableFormat::Tsv, TableFormat::Csv, TableFormat::Markdown, TableFormat::Xlsx}) {
                std::size_t fetches = 0;
                // For each asked row, the fetch pushes that row's cells in column order. A batch
                // of 3 rows over the table's columns therefore yields rows × columns cells, row by
                // row. It counts its calls and returns true to go on.
                BatchedTableSource batched(columns, columns, t.direct.rowCount(), order,
                                           [&](std::span<const std::uint32_t> rows, std::vector<TableCell>& cells) {
                                               ++fetches;
                                               for (std::uint32_t r : rows)
                                                   for (std::size_t c = 0; c < columns.size(); ++c)
                                                       cells.push_back(detachedCell(t.direct, r, c));
                                               return true;
                                           }, 2);
                // The streamed message names the combination, so a failure shows which of the 24
                // differs.
                EXPECT_EQ(written(batched, order, flipped, format), written(t.direct, order, flipped, format))
                    << order.size() << " rows, flipped " << flipped << ", format " << int(format);
                // fetchedRows must match the length of the order: 5, 3 and then 1.
                EXPECT_EQ(batched.fetchedRows(), order.size());
                EXPECT_EQ(fetches, 1u) << "a table that may be written flipped comes in one batch";
            }
        }
    }
}

TEST(BatchedTable, AFetchThatStopsEndsTheTable)
{
    Table t;
    std::vector<std::string> columns(t.direct.columns());
    int calls = 0;
    // 3000 entries, all row 0, so the order would need many batches if fetching went on.
    RowOrder many(3000, 0);
    BatchedTableSource batched(columns, columns, t.direct.rowCount(), many,
                               [&](std::span<const std::uint32_t>, std::vector<TableCell>&) { return ++calls > 1 ? false : true; }, 2);
    // The first fetch answers no cells: that is a stop too.
    EXPECT_FALSE(batched.cell(0, 0).present());
    // The stop is reported after the first empty answer. The second cell(0, 0) below must answer
    // absent without calling the fetch again.
    EXPECT_TRUE(batched.stopped());
    EXPECT_FALSE(batched.cell(0, 0).present());
    EXPECT_EQ(calls, 1) << "nothing is asked for after a stop";
}

TEST(GridMenu, LabelsTheSelectedRowsByTheirCount)
{
    Table t;
    GridTabState grid;
    // The root array is the table node, and the path points at its row 1. The table found is the
    // root's own, so its path is empty.
    std::optional<GridMenuTable> table = gridMenuTable(t.store, grid, Path{PathSegment::ofIndex(1)}, t.store.root());
    ASSERT_TRUE(table.has_value());
    EXPECT_TRUE(table->path.empty());
    // One selected row, so the labels use the count 1 and the singular "row".
    table->selected = {1};
    std::vector<MenuEntry> items = gridMenuEntries(t.store, grid, Path{PathSegment::ofIndex(1)}, table);
    ASSERT_GE(items.size(), 2u);
    // The last two entries are checked: copy as TSV, then export as CSV, with the export label
    // ending in an ellipsis character.
    EXPECT_EQ(items[items.size() - 2].label, "Copy 1 selected row as TSV");
    EXPECT_EQ(items.back().label, "Export 1 selected row as CSV\u2026");
    // A path the table is not on gives no table.
    EXPECT_FALSE(gridMenuTable(t.store, grid, Path{}, t.store.child(t.store.root(), 0)).has_value());
    EXPECT_EQ(flatMenuEntries().front().label, "Export flat table as CSV");
}

} // namespace
} // namespace zendrel
