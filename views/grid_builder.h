#pragma once
// Builds the grid's display list from the Document store and the tab's grid state: lays out
// blocks, children grids, tables, flipped tables and chunk rows without recursion (a layout
// tree is filled breadth-first, measured bottom-up, then placed top-down; placing again for
// another width or measuring again one table keeps the rest of the tree), widens table
// columns that hold expanded blocks, and dims what the filter keeps only as an ancestor of a
// match. Marks of search, query, validation and selection are looked up when painting.

#include "core/document_store.h"
#include "host/qt_wtf8.h"
#include "tables/text_locale.h"
#include "views/display_list.h"
#include "views/grid_tab_state.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zendrel {

// Fonts and sizes of the grid; shared by the builder and the painter.
struct GridMetrics {
    QFont uiFont;
    QFont boldFont;
    QFont monoFont;
    QFont smallFont;
    int monoAdvance = 7;
    int lineHeight = 15;

    static const GridMetrics& standard();

    static constexpr int kRowHeight = 20;
    static constexpr int kHeadline = 19;
    static constexpr int kHeaderHeight = 22;
    static constexpr int kHeadWidth = 100;
    static constexpr int kIndent = 8;
    static constexpr int kMinKeyWidth = 104;
    static constexpr int kMinGutter = 52;
    static constexpr int kPad = 5;
    static constexpr int kChipWidth = 22;
    static constexpr int kButton = 15; // drop buttons, table toggle, structure icon: 15 x 13
    static constexpr int kButtonHeight = 13;
    static constexpr int kMenuButton = 14;
    static constexpr int kGrip = 6;
    static constexpr int kFlippedWidth = 140;
    static constexpr int kMinDragWidth = 40;
    static constexpr int kMaxCellLines = 8;

    // The width a value cell of `cellWidth` pixels leaves its text, right of the kind chip.
    static int cellTextWidth(int cellWidth) { return cellWidth - 2 * kPad - kChipWidth - 5; }
    // The cell width whose text width is `textWidth`.
    static int cellWidthFor(int textWidth) { return textWidth + 2 * kPad + kChipWidth + 5; }
};

class GridBuilder {
public:
    GridBuilder(const DocumentStore& store, GridTabState& state, const TextLocale& locale, QString fileName);
    ~GridBuilder();

    // Fills `list`; `viewportWidth` is the width blocks and grids stretch to. The builder keeps
    // its measured layout for place and relayoutTable, which need the same list, store and state.
    void build(DisplayList& list, int viewportWidth);
    // Places the boxes of the last build again for another viewport width; measures nothing.
    void place(DisplayList& list, int viewportWidth);
    // Measures the table `table` again after its column widths changed, with the blocks, grids
    // and tables around it (nothing else), then places; false when the table is not laid out.
    bool relayoutTable(DisplayList& list, NodeId table, int viewportWidth);
    // False once the store changed after the build: the layout then holds old values.
    bool current() const;
    // How many layout nodes were measured since the build (the build measures each once).
    std::uint64_t measuredNodes() const;

    // The starting width of a column: its name and the scalar texts of the first 50 rows.
    static int initialColumnWidth(const DocumentStore& store, NodeId array, const std::string& column);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace zendrel
