// What assistive technology reads of the grid: container blocks as groups, the key and value of a
// children grid as a row, tables as tables with column headers, rows, row headers and cells, and
// the controls a click works (twists, drop buttons, the table toggle, flip, column menus, chunk
// rows) as buttons that can be pressed.
#include "views/grid_view.h"

#include "core/path.h"
#include "views/grid_builder.h"

namespace zendrel {

namespace {

// The headline's name of the block at `block`, or its type glyph when it has none.
QString blockName(const DisplayList& list, std::size_t block)
{
    const auto& boxes = list.boxes();
    QString glyph;
    for (std::size_t i = block + 1; i < boxes.size() && boxes[i].key == boxes[block].key; ++i) {
        if (boxes[i].kind == BoxKind::TypeGlyph)
            glyph = boxes[i].text;
        if (boxes[i].kind == BoxKind::Name)
            return boxes[i].text;
        if (boxes[i].kind == BoxKind::Head)
            break;
    }
    return glyph;
}

// The rectangle of a flipped table's line: its label and the cells after it.
QRect lineRect(const DisplayList& list, std::size_t label)
{
    const auto& boxes = list.boxes();
    QRect rect = boxes[label].rect;
    for (std::size_t i = label + 1; i < boxes.size() && boxes[i].table == boxes[label].table; ++i) {
        const DisplayBox& b = boxes[i];
        if (b.kind == BoxKind::LineLabel || b.kind == BoxKind::Table)
            break;
        if (b.line == boxes[label].line)
            rect |= b.rect;
    }
    return rect;
}

void describeExpandable(AccessibleBox& out, bool open)
{
    out.state.expandable = true;
    out.state.expanded = open;
    out.state.collapsed = !open;
}

} // namespace

void GridView::describeBox(std::size_t index, AccessibleBox& out) const
{
    const DisplayList& list = displayList();
    const DisplayBox& box = list.boxes()[index];
    const DisplayTable* table = box.table >= 0 ? &list.tables()[std::size_t(box.table)] : nullptr;
    out.description = tooltipOf(box);
    out.row = box.line;
    out.column = box.line >= 0 ? box.column : -1;
    switch (box.kind) {
    case BoxKind::Block:
        out.role = QAccessible::Grouping;
        out.name = blockName(list, index);
        describeExpandable(out, true);
        break;
    case BoxKind::Twist:
        out.role = QAccessible::Button;
        out.name = QStringLiteral("Collapse");
        out.pressable = true;
        break;
    case BoxKind::DropButton:
        out.role = QAccessible::Button;
        out.name = QStringLiteral("Expand");
        out.pressable = true;
        break;
    case BoxKind::TableToggle:
        out.role = QAccessible::CheckBox;
        out.name = box.tooltip;
        out.description.clear();
        out.state.checkable = true;
        out.state.checked = (box.flags & FlagOn) != 0;
        out.pressable = true;
        break;
    case BoxKind::Table:
        out.role = QAccessible::Table;
        if (table) {
            if (const std::optional<Path> path = pathFromKey(table->key))
                out.name = toQString(displayPath(*path));
            out.rowCount = table->lineCount;
            out.columnCount = table->cellColumns;
        }
        break;
    case BoxKind::Corner:
        // The count of rows the column filters let through, when it is drawn.
        if (!out.name.isEmpty())
            out.role = QAccessible::StaticText;
        break;
    case BoxKind::FlipControl:
        out.role = QAccessible::Button;
        out.name = box.tooltip;
        out.description.clear();
        out.state.checkable = true;
        out.state.checked = (box.flags & FlagOn) != 0;
        out.state.disabled = (box.flags & FlagDisabled) != 0;
        out.pressable = !out.state.disabled;
        break;
    case BoxKind::HeaderCell:
        out.role = QAccessible::ColumnHeader;
        out.column = box.column;
        // A click sorts an unflipped table.
        out.pressable = table && !table->flipped;
        break;
    case BoxKind::ColumnMenuButton:
        out.role = QAccessible::Button;
        out.name = QStringLiteral("Column menu");
        out.state.hasPopup = true;
        out.pressable = true;
        break;
    case BoxKind::TableRow: {
        out.role = QAccessible::Row;
        out.state.selectable = true;
        const std::optional<NodeId> node = list.nodeOf(box);
        out.state.selected = node && m_state && m_state->selection.rows.contains(*node);
        // Read by its row number, as the gutter after it shows.
        if (index + 1 < list.boxes().size() && list.boxes()[index + 1].kind == BoxKind::RowGutter)
            out.name = list.boxes()[index + 1].text;
        break;
    }
    case BoxKind::RowGutter:
        out.role = QAccessible::RowHeader;
        out.pressable = true; // selects the row
        break;
    case BoxKind::ChunkRow:
        out.role = QAccessible::Row;
        describeExpandable(out, (box.flags & FlagOn) != 0);
        out.pressable = true;
        break;
    case BoxKind::KeyCell:
        // A children grid draws no row: the key opens one over itself and its value.
        out.role = QAccessible::RowHeader;
        if (index + 1 < list.boxes().size())
            out.rowRect = box.rect | list.boxes()[index + 1].rect;
        break;
    case BoxKind::LineLabel:
        out.role = QAccessible::RowHeader;
        out.column = -1;
        out.rowRect = lineRect(list, index);
        break;
    case BoxKind::ValueCell:
    case BoxKind::AbsentCell:
    case BoxKind::EmptyCell:
        out.role = QAccessible::Cell;
        break;
    case BoxKind::PreviewCell:
        out.role = QAccessible::Cell;
        describeExpandable(out, false);
        break;
    case BoxKind::Headline:
    case BoxKind::TypeGlyph:
    case BoxKind::Name:
    case BoxKind::Head:
    case BoxKind::StructureIcon:
    case BoxKind::Groove:
    case BoxKind::ResizeGrip:
        // Read with their block, or only a pointer can use them.
        break;
    }
}

bool GridView::pressBox(std::size_t index)
{
    if (index >= displayList().boxes().size())
        return false;
    const QRect rect = displayList().boxes()[index].rect;
    // A click at the box's centre, when nothing lies over it there.
    if (displayList().hitTest(rect.center()) != int(index))
        return false;
    clickAt(rect.center());
    return true;
}

} // namespace zendrel
