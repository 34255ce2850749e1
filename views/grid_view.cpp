/*
 * Puts a nested grid behind the painted view: each build makes a GridBuilder from the store, the
 * tab's grid state, the locale and the file name, and keeps it so placement and column drags can
 * reuse its measured layout. Mouse gestures are hit-tested against the display list in content
 * coordinates, turned into edits of the tab's ViewState, widths or row selection, and finished
 * through afterGesture, which renders when the state changed and then lets the owner refresh its
 * commands. Expansion, collapse and reveal go through the grid model's functions on the same
 * state. The store and state pointers may be null, and the entry points that need them return
 * early then.
 */
#include "views/grid_view.h"

#include "views/grid_builder.h"
#include "views/grid_model.h"
#include "views/grid_painter.h"
#include "views/qt_text_locale.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QGuiApplication>
#include <QScrollBar>
#include <QToolTip>

#include <ranges>


namespace zendrel {

namespace {

// While a long step runs on this thread, the window is painted about this often: well inside
// 100 ms, leaving room for the work between two looks at the clock and for the paint itself.
constexpr qint64 kRepaintMs = 50;

// The parts of an expanded container's head; a click on any of them closes that container.
bool isHeadPart(BoxKind kind)
{
    return kind == BoxKind::Twist || kind == BoxKind::Head || kind == BoxKind::StructureIcon || kind == BoxKind::Groove;
}

} // namespace

GridView::GridView(QWidget* parent) : PaintedView(parent), m_locale(std::make_unique<QtTextLocale>())
{
    // One vertical scroll step moves three grid rows.
    verticalScrollBar()->setSingleStep(GridMetrics::kRowHeight * 3);
    horizontalScrollBar()->setSingleStep(40);
    setAccessibleName(QStringLiteral("Grid"));
    setDark(false);
}

GridView::~GridView() = default;

void GridView::setDocument(const DocumentStore* store, GridTabState* state, ViewStatus* status)
{
    m_store = store;
    m_state = state;
    m_status = status;
    // A drag under way refers to the previous state's width map; dropping it keeps later mouse
    // moves from writing widths into the new tab's state.
    m_drag.reset();
    render();
}

void GridView::setFileName(const QString& name)
{
    m_fileName = name;
}

std::optional<NodeId> GridView::markedValue(const DisplayBox& box, std::uint16_t& takes) const
{
    // takes is always written; it is zero for box kinds that show no value marks, and then no node
    // is looked up.
    takes = valueMarksShownBy(box.kind);
    return takes ? displayList().nodeOf(box) : std::nullopt;
}

std::uint16_t GridView::viewMarks(const DisplayBox& box) const
{
    // Only row gutters carry a mark of the view's own: the selection mark, when the gutter's row
    // is in the tab's selection.
    if (box.kind != BoxKind::RowGutter || !m_state)
        return 0;
    const std::optional<NodeId> row = displayList().nodeOf(box);
    return row && m_state->selection.rows.contains(*row) ? MarkSelected : 0;
}

void GridView::buildList(DisplayList& list, int width)
{
    // Dropped first, so with no store or state no builder from an earlier document is left for
    // placeList to reuse.
    m_layout.reset();
    if (!m_store || !m_state)
        return;
    m_layout = std::make_unique<GridBuilder>(*m_store, *m_state, *m_locale, m_fileName);
    m_layout->build(list, width);
}

bool GridView::placeList(DisplayList& list, int width)
{
    // No placement happens here unless the last build's builder exists and is still current.
    if (!m_layout || !m_layout->current())
        return false;
    m_layout->place(list, width);
    return true;
}

std::uint64_t GridView::measuredNodes() const
{
    return m_layout ? m_layout->measuredNodes() : 0;
}

void GridView::paintBoxes(QPainter& painter, const DisplayList& list, const std::vector<std::uint32_t>& shown,
                          const std::vector<std::uint16_t>& marks, const QRect& area, int hoveredBox)
{
    // A painter object is made for each paint, over the standard grid metrics.
    GridPainter(painter, viewPalette(), GridMetrics::standard()).paint(list, shown, marks, area, hoveredBox);
}

void GridView::afterGesture(bool renderNow)
{
    if (renderNow)
        render();
    // The command refresh hook runs after every gesture, whether or not it rendered.
    if (hooks.refreshCommands)
        hooks.refreshCommands();
}

void GridView::clickAt(const QPoint& pos, Qt::KeyboardModifiers modifiers)
{
    int i = displayList().hitTest(pos);
    if (i < 0 || !m_store || !m_state)
        return;
    const DisplayBox box = displayList().boxes()[std::size_t(i)];
    const std::optional<NodeId> node = displayList().nodeOf(box);
    if (!node)
        return;
    // The status bar names the element by its path, built from the key only now.
    if (m_status) {
        // The path text comes from the box's key only when the element is clicked.
        if (std::optional<Path> path = pathFromKey(displayList().keyOf(box)))
            m_status->path = displayPath(*path);
        // A number the grid shows rounded: the status bar says what the file holds.
        if (const std::string_view literal = m_store->numberLiteral(*node); !literal.empty())
            m_status->path += " \u2014 in the file: " + std::string(literal.substr(0, 400));
    }
    ViewState& view = m_state->view;
    // Starts true: each branch that edits the ViewState falls through to a render, and the
    // branches that only repaint or open a menu clear it.
    bool changed = true;
    if (isHeadPart(box.kind)) {
        view.expanded.erase(*node);
    } else if (box.kind == BoxKind::DropButton) {
        // The drop button opens its container through budgetedExpansion rather than by adding it
        // alone to the expanded set.
        budgetedExpansion(*m_store, *node, view);
    } else if (box.kind == BoxKind::ChunkRow) {
        if (m_status)
            m_status->info.clear();
        // erase returns false when the chunk was not open, so the same click then opens it: one
        // click toggles the chunk.
        if (!view.expandedChunks.erase(*node, box.chunkStart))
            view.expandedChunks.insert(*node, box.chunkStart);
    } else if (box.kind == BoxKind::TableToggle) {
        if (!view.tableOff.erase(*node))
            view.tableOff.insert(*node);
    } else if (box.kind == BoxKind::HeaderCell && !displayList().tables()[std::size_t(box.table)].flipped) {
        toggleSort(box);
    } else if (box.kind == BoxKind::FlipControl && !(box.flags & FlagDisabled)) {
        if (!view.flipped.erase(*node))
            view.flipped.insert(*node);
    } else if (box.kind == BoxKind::ColumnMenuButton) {
        // The column profile is hidden before the column menu opens.
        hideHover();
        changed = false;
        const DisplayTable& table = displayList().tables()[std::size_t(box.table)];
        if (hooks.columnMenu)
            hooks.columnMenu(table.node, table.columns[std::size_t(box.column)], globalRect(headerRectOf(box)));
    } else if (box.kind == BoxKind::RowGutter) {
        // The selection is painted from the state: no rebuild.
        selectRow(box, modifiers);
        changed = false;
        viewport()->update();
        boxStatesChanged();
    } else {
        changed = false;
    }
    afterGesture(changed);
}

void GridView::toggleSort(const DisplayBox& header)
{
    const DisplayTable& table = displayList().tables()[std::size_t(header.table)];
    const std::string& column = table.columns[std::size_t(header.column)];
    auto& sort = m_state->view.sort;
    auto it = sort.find(table.node);
    // Each click steps the table's sort: from another column or no sort to ascending, then
    // descending, then no sort, so three clicks on "age" give Asc, Desc, unsorted.
    if (it == sort.end() || it->second.col != column)
        sort[table.node] = SortRecord{column, SortDir::Asc};
    else if (it->second.dir == SortDir::Asc)
        it->second.dir = SortDir::Desc;
    else
        sort.erase(it);
}

void GridView::selectRow(const DisplayBox& gutter, Qt::KeyboardModifiers modifiers)
{
    RowSelection& selection = m_state->selection;
    const std::optional<NodeId> row = displayList().nodeOf(gutter);
    if (!row)
        return;
    // With Ctrl or Meta held the row is toggled in the selection; a plain click makes it the only
    // selected row.
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) {
        if (!selection.rows.erase(*row))
            selection.rows.insert(*row);
    } else {
        selection.rows = {*row};
    }
    // Set on every click, even one that removes the row from the selection.
    selection.table = displayList().tables()[std::size_t(gutter.table)].node;
}

void GridView::doubleClickAt(const QPoint& pos)
{
    int i = displayList().hitTest(pos);
    if (i < 0)
        return;
    const DisplayBox& box = displayList().boxes()[std::size_t(i)];
    // Only value cells open an editor, and only when the owner supplied the hook.
    if (box.kind != BoxKind::ValueCell || !hooks.editValue)
        return;
    std::optional<Path> path = pathFromKey(displayList().keyOf(box));
    // Box rects are in content coordinates; subtracting the offset gives the rect within the
    // viewport for the editor.
    if (path)
        hooks.editValue(*path, box.rect.translated(-contentOffset()));
}

void GridView::rightClickAt(const QPoint& pos, const QPoint& globalPos)
{
    int i = displayList().hitTest(pos);
    if (i < 0)
        return;
    const DisplayBox& box = displayList().boxes()[std::size_t(i)];
    // Held as a pointer so a box standing for its table can be pointed at the table's key instead.
    const std::string* key = &displayList().keyOf(box);
    // A box with no key gets no menu.
    if (key->empty())
        return;
    ViewMenuTarget target;
    // Headers, absent cells, the corner, flip and menu controls, grips and line labels stand for
    // their table as a whole, so the menu targets the table's path rather than the box's.
    bool standsForTable = box.kind == BoxKind::HeaderCell || box.kind == BoxKind::AbsentCell
        || box.kind == BoxKind::Corner || box.kind == BoxKind::FlipControl || box.kind == BoxKind::ColumnMenuButton
        || box.kind == BoxKind::ResizeGrip || box.kind == BoxKind::LineLabel;
    // A negative table index means the box lies outside any table.
    if (box.table >= 0) {
        const DisplayTable& table = displayList().tables()[std::size_t(box.table)];
        target.table = table.node;
        if (standsForTable)
            key = &table.key;
    }
    // The menu names its target by Path (what its commands and texts take).
    std::optional<Path> path = pathFromKey(*key);
    if (!path)
        return;
    target.path = std::move(*path);
    if (hooks.contextMenu)
        hooks.contextMenu(target, globalPos);
}

QRect GridView::headerRectOf(const DisplayBox& box) const
{
    // Only boxes overlapping the given box are searched for the header cell of the same table and
    // column; a menu button inside a header thus finds that header's rect, and with no match the
    // box's own rect is used.
    for (std::uint32_t i : displayList().boxesIn(box.rect)) {
        const DisplayBox& b = displayList().boxes()[i];
        if (b.kind == BoxKind::HeaderCell && b.table == box.table && b.column == box.column)
            return b.rect;
    }
    return box.rect;
}

void GridView::pointerMoved(const QPoint& pos, int i)
{
    const bool grip = i >= 0 && displayList().boxes()[std::size_t(i)].kind == BoxKind::ResizeGrip;
    // The cursor is set only when the pointer crosses onto or off a grip.
    if (grip != m_onGrip) {
        m_onGrip = grip;
        viewport()->setCursor(grip ? Qt::SplitHCursor : Qt::ArrowCursor);
    }
    int header = -1;
    if (i >= 0) {
        const DisplayBox& box = displayList().boxes()[std::size_t(i)];
        bool onHeader = box.kind == BoxKind::HeaderCell || box.kind == BoxKind::ColumnMenuButton
            || box.kind == BoxKind::ResizeGrip;
        // Flipped tables show no column profile on hover.
        if (onHeader && box.table >= 0 && !displayList().tables()[std::size_t(box.table)].flipped) {
            QRect rect = headerRectOf(box);
            for (std::uint32_t j : displayList().boxesIn(rect)) {
                const DisplayBox& b = displayList().boxes()[j];
                // The header cell under the pointer is the one whose profile is shown; the last
                // match in the loop wins.
                if (b.kind == BoxKind::HeaderCell && b.table == box.table && b.column == box.column && b.rect.contains(pos))
                    header = int(j);
            }
        }
    }
    // Staying over the same header neither hides nor reshows the profile.
    if (header == m_hoveredHeader)
        return;
    hideHover();
    if (header < 0)
        return;
    m_hoveredHeader = header;
    const DisplayBox& h = displayList().boxes()[std::size_t(header)];
    const DisplayTable& table = displayList().tables()[std::size_t(h.table)];
    if (hooks.showProfile)
        hooks.showProfile(table.node, table.columns[std::size_t(h.column)], globalRect(h.rect));
}

void GridView::hideHover()
{
    if (m_hoveredHeader < 0)
        return;
    m_hoveredHeader = -1;
    if (hooks.hideProfile)
        hooks.hideProfile();
}

void GridView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The event position is in viewport coordinates; adding the offset gives the content position
    // the display list is hit-tested with.
    QPoint pos = event->position().toPoint() + contentOffset();
    int i = displayList().hitTest(pos);
    if (i >= 0 && displayList().boxes()[std::size_t(i)].kind == BoxKind::ResizeGrip && m_state) {
        const DisplayBox& grip = displayList().boxes()[std::size_t(i)];
        const DisplayTable& table = displayList().tables()[std::size_t(grip.table)];
        const std::string& column = table.columns[std::size_t(grip.column)];
        if (std::optional<Path> path = pathFromKey(table.key); path && m_status)
            m_status->path = displayPath(*path);
        // The drag remembers the stored width and the pointer's global x at the press; moves add
        // the pointer's travel to that width, measured in global coordinates so scrolling does not
        // change it.
        m_drag = Drag{table.node, column, m_state->widths[table.node][column], int(event->globalPosition().x())};
        return;
    }
    clickAt(pos, event->modifiers());
}

void GridView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_drag && m_state) {
        // E.g. a start width of 120 pressed at x 500 and moved to x 460 gives 80, raised to
        // kMinDragWidth if that is larger.
        int width = std::max(GridMetrics::kMinDragWidth, m_drag->startWidth + int(event->globalPosition().x()) - m_drag->startX);
        int& stored = m_state->widths[m_drag->table][m_drag->column];
        // The column counts as dragged from its first move, so wider numbers in it are cut rather
        // than widening it back.
        m_state->draggedWidths[m_drag->table].insert(m_drag->column);
        // No relayout when the width is unchanged, as while the pointer stays left of the minimum.
        if (stored != width) {
            stored = width;
            // Only the dragged table and what lies around it are measured again.
            const NodeId table = m_drag->table;
            relayout([this, table](DisplayList& list, int viewportWidth) {
                // Reports false when there is no current layout to reuse or relayoutTable does not
                // relay the table alone.
                return m_layout && m_layout->current() && m_layout->relayoutTable(list, table, viewportWidth);
            });
        }
        return;
    }
    // Without a drag the base view handles the move, hover included.
    PaintedView::mouseMoveEvent(event);
}

void GridView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_drag && event->button() == Qt::LeftButton) {
        m_drag.reset();
        // The widths were already laid out during the moves, so the release renders nothing and
        // only refreshes commands.
        afterGesture(false);
    }
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        doubleClickAt(event->position().toPoint() + contentOffset());
}

void GridView::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepted here so the event does not travel on to a parent widget.
    event->accept();
    rightClickAt(event->pos() + contentOffset(), event->globalPos());
}

void GridView::fullExpansionFrom(const Path& path)
{
    if (!m_store || !m_state)
        return;
    std::optional<NodeId> node = m_store->valueAt(path);
    if (!node || !m_store->isContainer(*node))
        return;
    // The question is asked only when an ask hook exists and the container holds more than
    // kExpandAllThreshold descendants; without the hook a large expansion runs at once.
    if (hooks.ask && descendantCount(*m_store, *node, kExpandAllThreshold) > kExpandAllThreshold) {
        // The answer may come after the view is gone; the QPointer is null then and the callback
        // does nothing.
        QPointer<GridView> self(this);
        hooks.ask(QStringLiteral("Expand all?"), QString::fromStdString(expandAllQuestionText(*m_locale)),
            QStringLiteral("Expand anyway"), [self, path] {
                if (self)
                    self->expandFully(path);
            });
        return;
    }
    expandFully(path);
}

void GridView::expandFully(const Path& path)
{
    // The answer may come after other events: look the container up again.
    std::optional<NodeId> node = m_store && m_state ? m_store->valueAt(path) : std::nullopt;
    if (!node || !m_store->isContainer(*node))
        return;
    // Expanding millions of containers takes a while: say so with the pointer, and keep the
    // window painted meanwhile (no other event runs: the state is half built).
    const bool large = descendantCount(*m_store, *node, kExpandAllThreshold) > kExpandAllThreshold;
    // Only a large expansion switches to the wait cursor, and it is restored after the render
    // below.
    if (large)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QElapsedTimer sincePaint;
    sincePaint.start();
    // Called as the expansion proceeds, it repaints the window only when 50 ms have passed since
    // the last repaint, then restarts the clock.
    const auto keepPainted = [this, &sincePaint] {
        if (sincePaint.elapsed() < kRepaintMs)
            return;
        window()->repaint();
        sincePaint.restart();
    };
    // The count it returns feeds the notice shown in the status info.
    std::size_t closed = fullExpansion(*m_store, path, m_state->view, keepPainted);
    if (m_status)
        m_status->info = expandAllNotice(closed, *m_locale);
    afterGesture(true);
    if (large)
        QGuiApplication::restoreOverrideCursor();
}

void GridView::expandAll()
{
    fullExpansionFrom({});
}

void GridView::expandChildren(const Path& container)
{
    fullExpansionFrom(container);
}

void GridView::collapseAll()
{
    if (!m_store || !m_state)
        return;
    if (m_status)
        m_status->info.clear();
    // Everything is collapsed and the opening budgeted expansion rerun from the root, so the view
    // matches a newly opened tab.
    collapseAllOf(m_state->view);
    budgetedExpansion(*m_store, m_store->root(), m_state->view);
    afterGesture(true);
    // The document is back at its opening state: show it from its start.
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void GridView::collapseChildren(const Path& container)
{
    std::optional<NodeId> node = m_store && m_state ? m_store->valueAt(container) : std::nullopt;
    if (!node)
        return;
    // Qualified to call the grid model's free function, not this member.
    zendrel::collapseChildren(m_state->view, *m_store, *node);
    afterGesture(true);
}

void GridView::showMatch(const Path& path)
{
    reveal(path);
}

void GridView::showProblem(const Path& path)
{
    reveal(path);
}

void GridView::reveal(const Path& path)
{
    if (!m_store || !m_state)
        return;
    const std::optional<NodeId> node = m_store->valueAt(path);
    // A value already drawn is only centred; one in a closed block or chunk is revealed first.
    if (!node || displayList().locate(*node) < 0) {
        // A path with no value still runs the model's reveal and a render, but then nothing is
        // centred below.
        zendrel::reveal(m_state->view, *m_store, path);
        render();
    }
    if (node)
        centreCell(*node);
}

} // namespace zendrel
