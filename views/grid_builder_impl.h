#pragma once
// Internals of the grid builder shared by its two source files.

#include "views/grid_builder.h"
#include "views/grid_layout.h"
#include "views/grid_model.h"
#include "views/grid_view.h"

#include <QFontMetrics>

namespace zendrel {

struct GridBuilder::Impl {
    Impl(const DocumentStore& s, GridTabState& t, const TextLocale& l, QString f)
        : store(s), tab(t), state(t.view), locale(l), fileName(std::move(f)),
          metrics(GridMetrics::standard()), boldMetrics(metrics.boldFont), uiMetrics(metrics.uiFont),
          keyWidths(s.keys().size(), -1)
    {
    }

    const DocumentStore& store;
    GridTabState& tab;
    ViewState& state;
    const TextLocale& locale;
    QString fileName;
    const GridMetrics& metrics;
    QFontMetrics boldMetrics;
    QFontMetrics uiMetrics;
    std::vector<int> keyWidths; // by KeyId
    DisplayList* list = nullptr;
    std::vector<LayoutNode> nodes;
    std::uint64_t measured = 0; // layout nodes measured
    std::uint64_t revision = 0; // the store's at the build

    // The columns and shown row order of a table; small tables own theirs, large ones point
    // into the tab's table cache. Points into itself, so it is filled in place, never moved.
    struct TableRows {
        const std::vector<std::string>* columns = nullptr;
        const RowOrder* order = nullptr;
        std::vector<std::string> ownColumns;
        RowOrder ownOrder;
    };

    void buildList(DisplayList& out, int viewportWidth);
    // Places the measured tree (or the root alone) into `list`, whose boxes are empty.
    void placeAll(int viewportWidth);
    void place(DisplayList& out, int viewportWidth);
    bool relayoutTable(DisplayList& out, NodeId table, int viewportWidth);
    // Filling the layout tree.
    std::int32_t addBlock(NodeId value, std::int32_t key, const LayoutNode& around, std::int32_t parent, bool inMatch);
    void fillBlock(std::size_t i);
    void fillGrid(std::size_t i);
    void fillTable(std::size_t i);
    void tableRows(NodeId array, bool inMatch, TableRows& rows);
    void addGridChild(std::size_t i, std::size_t position);
    void addTableRow(std::size_t i, std::uint32_t row, const std::vector<std::optional<KeyId>>& columnIds);
    TableCell makeCell(std::size_t i, NodeId row, const std::string& rowKey, const std::string& column,
                       std::optional<KeyId> columnId);
    // Measuring, children first.
    void measure(std::size_t i);
    void measureGrid(LayoutNode& n);
    void measureTable(LayoutNode& n);
    // The height of a table cell at `width`; marks the cell cut when lines do not fit.
    int cellHeight(TableCell& cell, int width) const;
    // The drawn width of a monospace text, measured with the real font where it is not ASCII
    // (wide characters take more than one advance).
    int textWidth(const QString& text) const;
    // textWidth, measured once into `slot` (-1 before).
    int cachedWidth(int& slot, const QString& text) const;
    int nameWidth(NodeId member, bool isIndex, const QString& name);
    // Placing and emitting boxes, parents first.
    void placeNode(std::size_t i);
    void emitBlock(LayoutNode& n);
    void emitGrid(LayoutNode& n);
    void emitTable(LayoutNode& n);
    void emitFlipped(LayoutNode& n);
    void emitTableHeader(LayoutNode& n);
    // A table cell at `column` of the table's line `line`.
    void emitCell(LayoutNode& n, TableCell& cell, const QRect& rect, std::size_t line, std::size_t column);
    // The number mark, and the tooltip of a value whose text is not all drawn or is not the file's.
    void finishValueBox(DisplayBox& box, NodeId value, int textSpace, bool cut, int& widthSlot) const;
    QString valueTooltip(NodeId value) const;
    void emitScalarRoot(int width);
    void emitCollapsedRoot(int width);
    std::size_t addBox(BoxKind kind, const QRect& rect, std::int32_t key, std::int32_t table = -1);
    // MarkDim when the filter keeps the value only as an ancestor of a match.
    std::uint16_t dimOf(std::int32_t key) const;
    const std::string& keyText(std::int32_t key) const { return list->keyAt(key); }
    QString chunkLabel(std::uint32_t first, std::uint32_t last) const;
};

} // namespace zendrel
