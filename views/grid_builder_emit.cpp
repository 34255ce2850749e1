// Placing the measured layout tree and turning it into display boxes.
#include "views/grid_builder_impl.h"

#include "core/text_forms.h"
#include "views/grid_model.h"

namespace zendrel {

namespace {

// Objects get the "{ }" glyph and every other kind gets "[ ]"; emitBlock calls it with the kind of
// the block's value.
QString glyphOf(ValueKind kind) { return kind == ValueKind::Object ? QStringLiteral("{ }") : QStringLiteral("[ ]"); }

} // namespace

// Appends one box to the list and returns its index, and callers reach the box through
// list->boxes() with that index to set text, flags and marks. Root boxes leave `table` at -1.
std::size_t GridBuilder::Impl::addBox(BoxKind kind, const QRect& rect, std::int32_t key, std::int32_t table)
{
    DisplayBox box;
    box.kind = kind;
    box.rect = rect;
    box.key = key;
    box.table = table;
    return list->add(std::move(box));
}

// Maps the box key back to its document node through the list. With no filter it returns 0;
// otherwise it dims only nodes the filter keeps as ancestors without matching themselves.
std::uint16_t GridBuilder::Impl::dimOf(std::int32_t key) const
{
    // Search, query, validation and selection marks are looked up when painting; only the
    // filter, which decides what the list holds, marks boxes here.
    if (!state.filter)
        return 0;
    NodeId node = list->nodeAt(key);
    return state.filter->isAncestor(node) && !state.filter->isMatch(node) ? MarkDim : 0;
}

// A non-empty number literal means the shown double differs from the file's text, and that tooltip
// wins over the overflow one. Otherwise a tooltip is added when the text was cut, or when it is on
// one line and wider than textSpace. For example, a 200 px cell leaves 163 px, so a 170 px text
// gets one. The width is measured once into widthSlot, so placing again at another viewport width
// does not measure again.
void GridBuilder::Impl::finishValueBox(DisplayBox& box, NodeId value, int textSpace, bool cut, int& widthSlot) const
{
    QString extra;
    if (const std::string_view literal = store.numberLiteral(value); !literal.empty()) {
        // The number text is the nearest double; the file says something else: say what.
        box.flags |= FlagInexact;
        extra = QStringLiteral("In the file: %1").arg(toQString(literal.substr(0, 400)));
    } else if (cut || ((box.flags & FlagWrap) == 0 && cachedWidth(widthSlot, box.text) > textSpace)) {
        extra = valueTooltip(value);
    }
    if (!extra.isEmpty())
        box.tooltip = extra;
}

// Strings are cut in bytes before conversion so a huge value is never converted whole; other kinds
// go through scalarText.
QString GridBuilder::Impl::valueTooltip(NodeId value) const
{
    // Enough to read; a value of megabytes is not a tooltip.
    constexpr qsizetype kMaxTooltip = 2000;
    QString text;
    if (store.kind(value) == ValueKind::String) {
        // Every UTF-16 unit takes at most three bytes, so this prefix holds more than the cap.
        text = toQString(store.string(value).substr(0, std::size_t(kMaxTooltip) * 3 + 3));
    } else {
        text = toQString(scalarText(store, value));
    }
    // Anything over the cap keeps 1999 units plus an ellipsis, so the tooltip is exactly
    // kMaxTooltip long.
    if (text.size() > kMaxTooltip) {
        text.truncate(kMaxTooltip - 1);
        text += QChar(0x2026);
    }
    return text;
}

// Emitting a node also sets the x, y and width of its children (block body, nested grid items,
// nested cells). Nodes must therefore be placed parents first, which a forward loop over the flat
// tree gives.
void GridBuilder::Impl::placeNode(std::size_t i)
{
    LayoutNode& n = nodes[i];
    switch (n.type) {
    case LayoutType::Block: emitBlock(n); break;
    case LayoutType::Grid: emitGrid(n); break;
    case LayoutType::Table: emitTable(n); break;
    case LayoutType::Flipped: emitFlipped(n); break;
    }
}

// Lays a block out as a headline strip across the top and a kHeadWidth head column down the left,
// with the body node to the right of the head. The body ends up below the headline.
void GridBuilder::Impl::emitBlock(LayoutNode& n)
{
    const int x = n.x, y = n.y, w = n.width, h = n.height;
    std::uint16_t m = dimOf(n.key);
    ValueKind kind = store.kind(n.value);
    std::size_t block = addBox(BoxKind::Block, QRect(x, y, w, h), n.key, n.table);
    list->boxes()[block].valueKind = kind;
    std::uint16_t dim = m;
    std::size_t headline = addBox(BoxKind::Headline, QRect(x, y, w, GridMetrics::kHeadline), n.key, n.table);
    list->boxes()[headline].marks = dim;
    std::size_t twist = addBox(BoxKind::Twist, QRect(x + 3, y + 3, 14, 13), n.key, n.table);
    list->boxes()[twist].marks = m & MarkDim;
    std::size_t glyph = addBox(BoxKind::TypeGlyph, QRect(x + 19, y, 22, GridMetrics::kHeadline), n.key, n.table);
    list->boxes()[glyph].marks = m & MarkDim;
    list->boxes()[glyph].text = glyphOf(kind);
    list->boxes()[glyph].valueKind = kind;
    if (n.hasName) {
        // The name starts at x + 44, past the twist (x + 3 to x + 17) and the type glyph (x + 19
        // to x + 41), with 4 px of slack on its measured advance.
        int nameW = n.nameAdvance + 4;
        std::size_t name = addBox(BoxKind::Name, QRect(x + 44, y, nameW, GridMetrics::kHeadline), n.key, n.table);
        list->boxes()[name].text = n.name;
        list->boxes()[name].flags = n.nameBold ? FlagBold : 0;
        list->boxes()[name].marks = m & MarkDim;
    }
    const int bodyTop = y + GridMetrics::kHeadline;
    std::size_t head = addBox(BoxKind::Head, QRect(x, bodyTop, GridMetrics::kHeadWidth, h - GridMetrics::kHeadline), n.key, n.table);
    list->boxes()[head].marks = dim;
    list->boxes()[head].valueKind = kind;
    QRect icon(x + 6, bodyTop + 4, GridMetrics::kButton, GridMetrics::kButtonHeight);
    // Only table candidates get a clickable toggle, carrying FlagOn when the table view is on,
    // plus a tooltip. Other blocks get a plain structure icon.
    std::size_t toggle = addBox(n.candidate ? BoxKind::TableToggle : BoxKind::StructureIcon, icon, n.key, n.table);
    list->boxes()[toggle].flags = (n.tableOn ? FlagOn : 0) | (kind == ValueKind::Object ? FlagObject : 0);
    list->boxes()[toggle].marks = m & MarkDim;
    if (n.candidate)
        list->boxes()[toggle].tooltip = QStringLiteral("Display as table");
    // The groove runs from 4 px below the icon to 4 px above the block's bottom. grooveTop is
    // bodyTop + 21, that is y + 40, so a block 40 px high gets grooveBottom y + 36 and no groove.
    int grooveTop = bodyTop + 4 + GridMetrics::kButtonHeight + 4;
    int grooveBottom = y + h - 4;
    if (grooveBottom > grooveTop)
        addBox(BoxKind::Groove, QRect(x + 8, grooveTop, 11, grooveBottom - grooveTop), n.key, n.table);
    LayoutNode& body = nodes[std::size_t(n.body)];
    body.x = x + GridMetrics::kHeadWidth;
    body.y = bodyTop;
    // The body fills what the head leaves but never shrinks below its measured width. For example,
    // w = 600 and naturalWidth 300 give 500.
    body.width = std::max(body.naturalWidth, w - GridMetrics::kHeadWidth);
}

// Walks the items top to bottom, advancing y by kRowHeight per pair or chunk row and by the
// child's height for a nested block. Nested items add no box here; their child node emits its own
// when placed later.
void GridBuilder::Impl::emitGrid(LayoutNode& n)
{
    int y = n.y;
    const int keyW = n.keyWidth;
    for (GridItem& item : n.items) {
        switch (item.kind) {
        case GridItem::Chunk: {
            std::size_t b = addBox(BoxKind::ChunkRow, QRect(n.x, y, n.width, GridMetrics::kRowHeight), item.key, n.table);
            list->boxes()[b].flags = item.open ? FlagOn : 0;
            list->boxes()[b].chunkStart = item.start;
            // The chunk label is given end - 1 as its last position, so `end` counts as one past
            // the chunk.
            list->boxes()[b].detail = chunkLabel(item.start, item.end - 1);
            y += GridMetrics::kRowHeight;
            break;
        }
        case GridItem::Nested: {
            LayoutNode& child = nodes[std::size_t(item.child)];
            child.x = n.x + GridMetrics::kIndent;
            child.y = y;
            child.width = std::max(child.naturalWidth, n.width - GridMetrics::kIndent);
            y += child.height;
            break;
        }
        case GridItem::Pair: {
            // The key cell takes the grid's shared keyWidth and the value cell takes the rest of
            // the grid width. Containers get a preview cell with a drop button at its left
            // padding; scalars get the inexact mark or tooltip check.
            std::size_t k = addBox(BoxKind::KeyCell, QRect(n.x, y, keyW, GridMetrics::kRowHeight), item.key, n.table);
            list->boxes()[k].text = item.name;
            list->boxes()[k].flags = item.nameBold ? FlagBold : 0;
            QRect cell(n.x + keyW, y, n.width - keyW, GridMetrics::kRowHeight);
            std::size_t v = addBox(item.container ? BoxKind::PreviewCell : BoxKind::ValueCell, cell, item.key, n.table);
            DisplayBox& box = list->boxes()[v];
            box.text = item.text;
            box.marks = dimOf(item.key);
            box.valueKind = store.kind(item.value);
            if (!item.container)
                finishValueBox(box, item.value, GridMetrics::cellTextWidth(cell.width()), item.cut, item.textWidth);
            if (item.container)
                addBox(BoxKind::DropButton, QRect(cell.x() + GridMetrics::kPad, y + 3, GridMetrics::kButton, GridMetrics::kButtonHeight),
                       item.key, n.table);
            y += GridMetrics::kRowHeight;
            break;
        }
        }
    }
}

// Draws the header strip of either table form. For a flipped table, each header is a shown row,
// labelled with its 1-based index and keyed by that row. For a normal table, each header is a bold
// column name, with a sort arrow when it is the sorted column and a ∇ when it has a non-empty
// column filter.
void GridBuilder::Impl::emitTableHeader(LayoutNode& n)
{
    const DisplayTable& table = list->tables()[std::size_t(n.ownTable)];
    bool flipped = n.type == LayoutType::Flipped;
    const int y = n.y;
    std::size_t corner = addBox(BoxKind::Corner, QRect(n.x, y, n.gutter, GridMetrics::kHeaderHeight), n.key, n.ownTable);
    if (n.showCount)
        list->boxes()[corner].detail = QStringLiteral(" %1/%2").arg(QString::fromStdString(locale.groupDigits(n.shown)),
                                                                     QString::fromStdString(locale.groupDigits(n.total)));
    std::size_t flip = addBox(BoxKind::FlipControl, QRect(n.x + 4, y + 3, 18, 16), n.key, n.ownTable);
    DisplayBox& f = list->boxes()[flip];
    // A flipped table never shows the flip control as disabled, so it can always be flipped back.
    bool disabled = !flipped && n.flipDisabled;
    f.flags = (disabled ? FlagDisabled : 0) | (flipped ? FlagOn : 0);
    f.tooltip = disabled ? QStringLiteral("Flip is unavailable for tables larger than %1 rows")
                               .arg(QString::fromStdString(locale.groupDigits(kChunkSize)))
                         : QStringLiteral("Flip rows/columns");
    auto sortIt = state.sort.find(table.node);
    auto filterIt = state.colFilters.find(table.node);
    int x = n.x + n.gutter;
    std::vector<QRect> headers;
    for (std::size_t c = 0; c < n.widths.size(); ++c) {
        QRect rect(x, y, n.widths[c], GridMetrics::kHeaderHeight);
        headers.push_back(rect);
        x += n.widths[c];
        if (flipped) {
            std::uint32_t row = n.rows[c];
            std::size_t h = addBox(BoxKind::HeaderCell, rect, n.rowKeys[c], n.ownTable);
            list->boxes()[h].text = QStringLiteral("{ } %1").arg(row + 1);
            list->boxes()[h].column = std::int32_t(c);
            continue;
        }
        std::size_t h = addBox(BoxKind::HeaderCell, rect, n.key, n.ownTable);
        DisplayBox& header = list->boxes()[h];
        header.text = toQString(table.columns[c]);
        header.column = std::int32_t(c);
        header.flags = FlagBold;
        if (sortIt != state.sort.end() && sortIt->second.col == table.columns[c])
            header.detail = sortIt->second.dir == SortDir::Asc ? QStringLiteral(" \u25B2") : QStringLiteral(" \u25BC");
        if (filterIt != state.colFilters.end()) {
            auto col = filterIt->second.find(table.columns[c]);
            if (col != filterIt->second.end() && !col->second.empty())
                header.detail += QStringLiteral("\u2207");
        }
    }
    if (flipped)
        return;
    // Menu buttons and grips are added only for normal tables, after all header cells. The grip is
    // centred on the column's right edge: a column at x = 100, 80 wide, gives rect.right() 179 and
    // a grip from 177 to 182.
    for (std::size_t c = 0; c < headers.size(); ++c) {
        const QRect& rect = headers[c];
        std::size_t menu = addBox(BoxKind::ColumnMenuButton,
                                  QRect(rect.right() - GridMetrics::kMenuButton - 3, y + 4, GridMetrics::kMenuButton, 14),
                                  n.key, n.ownTable);
        list->boxes()[menu].column = std::int32_t(c);
        std::size_t grip = addBox(BoxKind::ResizeGrip, QRect(rect.right() + 1 - GridMetrics::kGrip / 2, y, GridMetrics::kGrip,
                                                               GridMetrics::kHeaderHeight),
                                  n.key, n.ownTable);
        list->boxes()[grip].column = std::int32_t(c);
    }
}

// `first` is the index of the first box this cell adds. placeInTable therefore tags the cell's
// main box with its line and column, never the drop button added after it.
void GridBuilder::Impl::emitCell(LayoutNode& n, TableCell& cell, const QRect& rect, std::size_t line, std::size_t column)
{
    const std::size_t first = list->boxes().size();
    const auto placeInTable = [&] {
        list->boxes()[first].line = std::int32_t(line);
        list->boxes()[first].column = std::int32_t(column);
    };
    switch (cell.kind) {
    case TableCell::Absent:
        addBox(BoxKind::AbsentCell, rect, cell.key, n.ownTable);
        placeInTable();
        return;
    case TableCell::Nested: {
        addBox(BoxKind::EmptyCell, rect, cell.key, n.ownTable);
        placeInTable();
        LayoutNode& child = nodes[std::size_t(cell.child)];
        // A nested child sits 7 px in and 4 px down, and is stretched to the cell width less 14
        // unless its measured width is larger.
        child.x = rect.x() + 7;
        child.y = rect.y() + 4;
        child.width = std::max(child.naturalWidth, rect.width() - 14);
        return;
    }
    case TableCell::Scalar:
    case TableCell::Preview: break;
    }
    bool preview = cell.kind == TableCell::Preview;
    std::size_t b = addBox(preview ? BoxKind::PreviewCell : BoxKind::ValueCell, rect, cell.key, n.ownTable);
    placeInTable();
    DisplayBox& box = list->boxes()[b];
    box.text = cell.text;
    box.marks = dimOf(cell.key);
    box.valueKind = store.kind(cell.value);
    // Numbers stay on one line; other scalars wrap.
    box.flags = FlagInTable | (preview || box.valueKind == ValueKind::Number ? 0 : FlagWrap);
    if (!preview)
        finishValueBox(box, cell.value, GridMetrics::cellTextWidth(rect.width()), cell.cut, cell.textWidth);
    if (preview)
        addBox(BoxKind::DropButton, QRect(rect.x() + GridMetrics::kPad, rect.y() + 3, GridMetrics::kButton, GridMetrics::kButtonHeight),
               cell.key, n.ownTable);
}

void GridBuilder::Impl::emitTable(LayoutNode& n)
{
    DisplayTable& table = list->tables()[std::size_t(n.ownTable)];
    table.lineCount = int(n.lines.size());
    table.cellColumns = int(table.columns.size());
    addBox(BoxKind::Table, QRect(n.x, n.y, n.naturalWidth, n.height), n.key, n.ownTable);
    emitTableHeader(n);
    int y = n.y + GridMetrics::kHeaderHeight;
    for (std::size_t l = 0; l < n.lines.size(); ++l) {
        const TableLine& line = n.lines[l];
        if (line.chunk) {
            std::size_t b = addBox(BoxKind::ChunkRow, QRect(n.x, y, n.naturalWidth, line.height), line.key, n.ownTable);
            list->boxes()[b].flags = line.open ? FlagOn : 0;
            list->boxes()[b].chunkStart = line.start;
            list->boxes()[b].detail = chunkLabel(line.start, line.end - 1);
            list->boxes()[b].line = std::int32_t(l);
            y += line.height;
            continue;
        }
        std::size_t r = addBox(BoxKind::TableRow, QRect(n.x, y, n.naturalWidth, line.height), line.key, n.ownTable);
        list->boxes()[r].line = std::int32_t(l);
        std::size_t g = addBox(BoxKind::RowGutter, QRect(n.x, y, n.gutter, line.height), line.key, n.ownTable);
        DisplayBox& gutter = list->boxes()[g];
        gutter.text = QStringLiteral("{ } %1").arg(line.row + 1);
        gutter.marks = dimOf(line.key);
        gutter.line = std::int32_t(l);
        int x = n.x + n.gutter;
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            emitCell(n, n.cells[line.firstCell + c], QRect(x, y, n.widths[c], line.height), l, c);
            x += n.widths[c];
        }
        y += line.height;
    }
}

// In a flipped table each line is a source column, named from table.columns[line.row], and each
// cell column is one of the shown rows. That is why cellColumns is rows.size().
void GridBuilder::Impl::emitFlipped(LayoutNode& n)
{
    DisplayTable& table = list->tables()[std::size_t(n.ownTable)];
    table.lineCount = int(n.lines.size());
    table.cellColumns = int(n.rows.size());
    addBox(BoxKind::Table, QRect(n.x, n.y, n.naturalWidth, n.height), n.key, n.ownTable);
    emitTableHeader(n);
    int y = n.y + GridMetrics::kHeaderHeight;
    for (std::size_t l = 0; l < n.lines.size(); ++l) {
        const TableLine& line = n.lines[l];
        std::size_t label = addBox(BoxKind::LineLabel, QRect(n.x, y, n.gutter, line.height), n.key, n.ownTable);
        list->boxes()[label].text = toQString(table.columns[line.row]);
        list->boxes()[label].column = std::int32_t(line.row);
        list->boxes()[label].line = std::int32_t(l);
        int x = n.x + n.gutter;
        for (std::size_t r = 0; r < n.rows.size(); ++r) {
            emitCell(n, n.cells[line.firstCell + r], QRect(x, y, n.widths[r], line.height), l, r);
            x += n.widths[r];
        }
        y += line.height;
    }
}

// The whole document is a single scalar, so the list holds one value cell with key 0 spanning the
// viewport. Text over 600 units keeps 599 plus an ellipsis and is marked cut, so the full value
// goes to the tooltip.
void GridBuilder::Impl::emitScalarRoot(int width)
{
    NodeId root = store.root();
    std::uint16_t m = dimOf(0);
    std::size_t b = addBox(BoxKind::ValueCell, QRect(0, 0, width, GridMetrics::kRowHeight), 0);
    DisplayBox& box = list->boxes()[b];
    box.text = toQString(scalarText(store, root));
    const bool cut = box.text.size() > 600;
    if (cut) {
        box.text.truncate(599);
        box.text += QChar(0x2026);
    }
    box.valueKind = store.kind(root);
    box.marks = m;
    // A local slot: this width is measured at most once, and nothing keeps it for a later place.
    int rootWidth = -1;
    finishValueBox(box, root, GridMetrics::cellTextWidth(width), cut, rootWidth);
    list->finish(width, GridMetrics::kRowHeight + 1);
}

// The collapsed root is one row: a bold key cell with the file name, or "$" without one, and a
// preview cell with a drop button. The list width is the preview's right edge plus one. For
// example, width 250 and keyW 104 give a 200 px preview (its floor) and a list 304 wide.
void GridBuilder::Impl::emitCollapsedRoot(int width)
{
    NodeId root = store.root();
    QString name = fileName.isEmpty() ? QStringLiteral("$") : fileName;
    int keyW = std::max(GridMetrics::kMinKeyWidth, boldMetrics.horizontalAdvance(name) + 2 * GridMetrics::kPad);
    std::size_t k = addBox(BoxKind::KeyCell, QRect(0, 0, keyW, GridMetrics::kRowHeight), 0);
    list->boxes()[k].text = name;
    list->boxes()[k].flags = FlagBold;
    std::uint16_t m = dimOf(0);
    QRect cell(keyW, 0, std::max(width - keyW, 200), GridMetrics::kRowHeight);
    std::size_t p = addBox(BoxKind::PreviewCell, cell, 0);
    DisplayBox& box = list->boxes()[p];
    box.text = toQString(inlinePreview(store, root));
    box.valueKind = store.kind(root);
    box.marks = m;
    addBox(BoxKind::DropButton, QRect(cell.x() + GridMetrics::kPad, 3, GridMetrics::kButton, GridMetrics::kButtonHeight), 0);
    list->finish(cell.right() + 1, GridMetrics::kRowHeight + 1);
}

} // namespace zendrel
