/*
 * Exposes a painted view's display boxes to assistive technology as a tree of Qt accessible items.
 * On the first query after a drop, AccessiblePaintedView builds a flat node list from the visible
 * boxes, the focused box and any rows the boxes ask for. It nests each node under the last earlier
 * node whose rectangle holds it, or, for a tree item, under an item above it with a lower level,
 * then sorts children into reading order. AccessibleBoxItem wraps one node index, is registered
 * lazily in Qt's interface cache, and answers text, state and geometry by asking the owner, which
 * reads the view's display list each time. dropTree deletes every registered item, so the tree
 * must be dropped before node indices go stale.
 */
#include "views/painted_view_accessible.h"

#include "views/painted_view.h"

#include <QAccessibleActionInterface>
#include <QScrollBar>
#include <QWindow>

#include <algorithm>
#include <mutex>

namespace zendrel {

namespace {

// One exposed node of a painted view. Items live in Qt's cache, registered when made; the
// view's interface deletes them whenever its tree is dropped, so an item's node always exists.
class AccessibleBoxItem : public QAccessibleInterface,
                          public QAccessibleTableInterface,
                          public QAccessibleTableCellInterface,
                          public QAccessibleActionInterface {
public:
    // The item keeps only a node index and asks the owner for every answer, so it means something
    // only while the owner's node list is the one it was made from.
    AccessibleBoxItem(const AccessiblePaintedView* owner, int node) : m_owner(owner), m_node(node) {}

    int nodeIndex() const { return m_node; }
    const AccessiblePaintedView* owner() const { return m_owner; }

    // QAccessibleInterface
    bool isValid() const override { return m_owner->view() != nullptr; }
    // A node is painted, not a widget, so there is no QObject to report.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        const PaintedView* view = m_owner->view();
        // The window of the view's top-level widget; null once the view is gone.
        return view ? view->window()->windowHandle() : nullptr;
    }
    // Screen coordinates, clipped to the viewport when the node is partly visible (see
    // screenRect).
    QRect rect() const override { return m_owner->screenRect(m_node); }
    void setText(QAccessible::Text, const QString&) override {}
    QString text(QAccessible::Text t) const override;
    QAccessible::Role role() const override { return self().role; }
    // Goes through stateOf rather than Node::state, so focus and offscreen are worked out at the
    // time of asking.
    QAccessible::State state() const override { return m_owner->stateOf(m_node); }
    QAccessibleInterface* parent() const override
    {
        const int parent = self().parent;
        // Parent -1 means the node sits directly under the view, whose own interface comes from
        // Qt's cache.
        return parent < 0 ? QAccessible::queryAccessibleInterface(m_owner->view()) : m_owner->item(parent);
    }
    QAccessibleInterface* child(int index) const override
    {
        const auto& children = self().children;
        // An index out of range gives null; a valid child's item is made on demand by item().
        return index >= 0 && std::size_t(index) < children.size() ? m_owner->item(children[std::size_t(index)]) : nullptr;
    }
    int childCount() const override { return int(self().children.size()); }
    int indexOfChild(const QAccessibleInterface* child) const override;
    // Hit testing looks only among this node's direct children, with x and y in screen
    // coordinates.
    QAccessibleInterface* childAt(int x, int y) const override { return m_owner->childAtPoint(m_node, QPoint(x, y)); }
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface (a table)
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    // Counted by collecting the full list, so each call walks every cell of the table.
    int selectedCellCount() const override { return int(selectedCells().size()); }
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    int columnCount() const override { return self().columnCount; }
    int rowCount() const override { return self().rowCount; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    // `row` is matched against the Node::row values of selected Row nodes, not against child
    // positions.
    bool isRowSelected(int row) const override { return selectedRows().contains(row); }
    // Selection cannot be changed through assistive technology: every select and unselect request
    // is refused.
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

    // QAccessibleTableCellInterface (a cell in a table)
    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override { return self().column; }
    int rowIndex() const override { return self().row; }
    // Each cell spans exactly one row and one column.
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override
    {
        // The nearest Table ancestor; a node outside any table has none.
        const int table = m_owner->tableOf(m_node);
        return table < 0 ? nullptr : m_owner->item(table);
    }

    // QAccessibleActionInterface (a box that can be pressed)
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        // press() queues the press, so this item is still alive when doAction returns.
        if (name == pressAction())
            m_owner->press(m_node);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Reads the owner's node by index on every call; the item keeps no copy.
    const AccessiblePaintedView::Node& self() const { return m_owner->node(m_node); }
    // The nodes of this table (or of the table around this cell) with `role` whose `field` is `value`.
    QList<QAccessibleInterface*> nodesWith(int table, QAccessible::Role role, int AccessiblePaintedView::Node::*field,
                                           int value) const
    {
        QList<QAccessibleInterface*> out;
        // A cell outside any table (tableOf gave -1) has no headers.
        if (table < 0)
            return out;
        // Only nodes of this table itself; tableNodes does not descend into nested tables.
        for (int n : m_owner->tableNodes(table, role)) {
            // `field` is a pointer to member, so the same walk filters headers by column or by
            // row.
            if (m_owner->node(n).*field == value)
                out.append(m_owner->item(n));
        }
        return out;
    }

    const AccessiblePaintedView* m_owner;
    int m_node;
};

QString AccessibleBoxItem::text(QAccessible::Text t) const
{
    // describe asks the view now, so the name follows the box's current text.
    const AccessibleBox d = m_owner->describe(m_node);
    if (t == QAccessible::Name)
        return d.name;
    if (t == QAccessible::Description)
        return d.description;
    // Every other text kind is empty.
    return {};
}

int AccessibleBoxItem::indexOfChild(const QAccessibleInterface* child) const
{
    // Only items of this same owner can be children; any other interface gives -1.
    const auto* item = dynamic_cast<const AccessibleBoxItem*>(child);
    if (!item || item->owner() != m_owner)
        return -1;
    const auto& children = self().children;
    auto it = std::find(children.begin(), children.end(), item->nodeIndex());
    return it == children.end() ? -1 : int(it - children.begin());
}

void* AccessibleBoxItem::interface_cast(QAccessible::InterfaceType type)
{
    switch (type) {
    case QAccessible::TableInterface:
        // Only Table-role nodes answer as tables.
        return self().role == QAccessible::Table ? static_cast<QAccessibleTableInterface*>(this) : nullptr;
    case QAccessible::TableCellInterface:
        // A Cell outside any table offers no cell interface, since table() and the header lookups
        // need an enclosing table.
        return self().role == QAccessible::Cell && m_owner->tableOf(m_node) >= 0
            ? static_cast<QAccessibleTableCellInterface*>(this)
            : nullptr;
    case QAccessible::ActionInterface:
        // The action interface exists only for boxes that describeBox marked pressable.
        return self().pressable ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    default: return nullptr;
    }
}

QAccessibleInterface* AccessibleBoxItem::cellAt(int row, int column) const
{
    // Linear scan for the first cell with that row and column; null when no such cell was built,
    // for example when it lies off screen.
    for (int n : m_owner->tableNodes(m_node, QAccessible::Cell)) {
        if (m_owner->node(n).row == row && m_owner->node(n).column == column)
            return m_owner->item(n);
    }
    return nullptr;
}

QList<QAccessibleInterface*> AccessibleBoxItem::selectedCells() const
{
    QList<QAccessibleInterface*> out;
    for (int n : m_owner->tableNodes(m_node, QAccessible::Cell)) {
        QAccessibleInterface* cell = m_owner->item(n);
        // Going through the cell's interface applies isSelected's row rule. Each cell here has
        // this table as its nearest table, so the cell interface is never null.
        if (cell->tableCellInterface()->isSelected())
            out.append(cell);
    }
    return out;
}

QList<int> AccessibleBoxItem::selectedRows() const
{
    QList<int> out;
    for (int n : m_owner->tableNodes(m_node, QAccessible::Row)) {
        // Made rows without an index (row -1) are skipped.
        if (m_owner->node(n).row >= 0 && m_owner->stateOf(n).selected)
            out.append(m_owner->node(n).row);
    }
    return out;
}

QString AccessibleBoxItem::columnDescription(int column) const
{
    const QList<QAccessibleInterface*> headers = nodesWith(m_node, QAccessible::ColumnHeader,
                                                           &AccessiblePaintedView::Node::column, column);
    // The name of the first matching header, or empty when the column has none.
    return headers.isEmpty() ? QString() : headers.first()->text(QAccessible::Name);
}

QString AccessibleBoxItem::rowDescription(int row) const
{
    const QList<QAccessibleInterface*> headers = nodesWith(m_node, QAccessible::RowHeader,
                                                           &AccessiblePaintedView::Node::row, row);
    return headers.isEmpty() ? QString() : headers.first()->text(QAccessible::Name);
}

bool AccessibleBoxItem::isSelected() const
{
    // A cell is selected by its own state, or else by the nearest enclosing Row; the walk stops at
    // the first Row even when that row is not selected.
    if (state().selected)
        return true;
    // A row selects its cells.
    for (int p = self().parent; p >= 0; p = m_owner->node(p).parent) {
        if (m_owner->node(p).role == QAccessible::Row)
            return m_owner->stateOf(p).selected;
    }
    return false;
}

QList<QAccessibleInterface*> AccessibleBoxItem::columnHeaderCells() const
{
    // Headers of the nearest table that share this cell's column.
    return nodesWith(m_owner->tableOf(m_node), QAccessible::ColumnHeader, &AccessiblePaintedView::Node::column,
                     self().column);
}

QList<QAccessibleInterface*> AccessibleBoxItem::rowHeaderCells() const
{
    return nodesWith(m_owner->tableOf(m_node), QAccessible::RowHeader, &AccessiblePaintedView::Node::row, self().row);
}

// Qt calls factories for every object that needs an interface; only a PaintedView gets one here,
// and null leaves any other object to the other factories.
QAccessibleInterface* paintedViewFactory(const QString&, QObject* object)
{
    if (auto* view = qobject_cast<PaintedView*>(object))
        return new AccessiblePaintedView(view);
    return nullptr;
}

// Reading order: by the middle of their heights, so a small control read on a line with taller
// cells (the flip control in a table's corner) comes in its place on the line; then left to right.
bool before(const AccessiblePaintedView::Node& a, int ia, const AccessiblePaintedView::Node& b, int ib)
{
    // Top plus bottom is twice the middle, which compares middles without rounding. For example, a
    // 10..29 control and a 0..39 cell both give 39, so they fall on one line and their left edges
    // decide.
    const int ya = a.rect.top() + a.rect.bottom(), yb = b.rect.top() + b.rect.bottom();
    if (ya != yb)
        return ya < yb;
    if (a.rect.left() != b.rect.left())
        return a.rect.left() < b.rect.left();
    // The node index breaks the last tie, which keeps the order strict and the result stable.
    return ia < ib;
}

} // namespace

void installPaintedViewAccessibility()
{
    // Every PaintedView constructor calls this, so call_once makes sure the factory is installed a
    // single time.
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(paintedViewFactory); });
}

AccessiblePaintedView::AccessiblePaintedView(PaintedView* view)
    : QAccessibleWidget(view, view->accessibleRole()), m_view(view)
{
    // The view keeps a back pointer so it can report content, focus and state changes.
    view->m_accessible = this;
}

AccessiblePaintedView::~AccessiblePaintedView()
{
    // Items go first, because each one holds a pointer to this interface.
    dropTree();
    // The pointer is cleared only if the view still points to this interface and not to a newer
    // one.
    if (m_view && m_view->m_accessible == this)
        m_view->m_accessible = nullptr;
}

QAccessible::Role AccessiblePaintedView::role() const
{
    // Pane once the view is gone.
    return m_view ? m_view->accessibleRole() : QAccessible::Pane;
}

int AccessiblePaintedView::childCount() const
{
    // Every tree query builds on demand if the tree was dropped.
    build();
    return int(m_top.size());
}

QAccessibleInterface* AccessiblePaintedView::child(int index) const
{
    build();
    return index >= 0 && std::size_t(index) < m_top.size() ? item(m_top[std::size_t(index)]) : nullptr;
}

int AccessiblePaintedView::indexOfChild(const QAccessibleInterface* child) const
{
    // Items exist only after build, so whenever a matching item is passed in, m_top is already
    // built.
    const auto* boxItem = dynamic_cast<const AccessibleBoxItem*>(child);
    if (!boxItem || boxItem->owner() != this)
        return -1;
    auto it = std::find(m_top.begin(), m_top.end(), boxItem->nodeIndex());
    return it == m_top.end() ? -1 : int(it - m_top.begin());
}

QAccessibleInterface* AccessiblePaintedView::childAt(int x, int y) const
{
    // -1 asks among the top-level nodes.
    return childAtPoint(-1, QPoint(x, y));
}

QAccessibleInterface* AccessiblePaintedView::focusChild() const
{
    // There is no focus child unless the view itself has keyboard focus.
    if (!m_view || !m_view->hasFocus())
        return nullptr;
    build();
    // build adds the focused box even when it is off screen, so it normally has a node.
    const int n = nodeOfBox(m_view->focusedBox());
    return n < 0 ? nullptr : item(n);
}

void AccessiblePaintedView::contentChanged()
{
    // Clients are told of a reorder only if they could have read the old tree.
    const bool read = m_built;
    dropTree();
    if (!read || !m_view)
        return;
    QAccessibleEvent event(m_view.data(), QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

void AccessiblePaintedView::focusChanged()
{
    if (!m_view || !m_view->hasFocus())
        return;
    // -1 means no box has the focus.
    const int box = m_view->focusedBox();
    if (box < 0)
        return;
    build();
    // For example, a box scrolled out of sight while it had the focus is missing from a tree built
    // before the focus reached it.
    if (nodeOfBox(box) < 0) {
        // A box off screen is exposed only while it has the focus: make the tree again with it.
        contentChanged();
        build();
    }
    const int n = nodeOfBox(box);
    // The box can still be missing when describeBox gives it no role.
    if (n < 0)
        return;
    QAccessibleEvent event(item(n), QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void AccessiblePaintedView::statesChanged()
{
    if (!m_view || !m_built)
        return;
    for (int i = 0; i < int(m_nodes.size()); ++i) {
        Node& n = m_nodes[std::size_t(i)];
        // The comparison uses describe's state, not stateOf, so focus and offscreen changes are
        // not reported here.
        const QAccessible::State now = describe(i).state;
        if (now == n.state)
            continue;
        // `changed` carries only the five flags that differ; state changes in any other flag are
        // recorded but flag nothing.
        QAccessible::State changed;
        changed.selected = now.selected != n.state.selected;
        changed.checked = now.checked != n.state.checked;
        changed.expanded = now.expanded != n.state.expanded;
        changed.collapsed = now.collapsed != n.state.collapsed;
        changed.disabled = now.disabled != n.state.disabled;
        n.state = now;
        // No item was made for this node, so no client holds one.
        if (n.id == 0)
            continue; // never read: nothing to correct
        QAccessibleStateChangeEvent event(item(i), changed);
        QAccessible::updateAccessibility(&event);
    }
}

void AccessiblePaintedView::viewDestroyed()
{
    dropTree();
    m_view = nullptr;
}

QAccessibleInterface* AccessiblePaintedView::item(int index) const
{
    // Registers the item on first request; Qt's cache owns it until dropTree deletes it by id.
    Node& n = m_nodes[std::size_t(index)];
    if (n.id == 0)
        n.id = QAccessible::registerAccessibleInterface(new AccessibleBoxItem(this, index));
    return QAccessible::accessibleInterface(n.id);
}

AccessibleBox AccessiblePaintedView::describe(int index) const
{
    const Node& n = node(index);
    // A made row takes its description from the box that asked for it.
    const int box = n.box >= 0 ? n.box : n.opener;
    AccessibleBox out;
    // A box index beyond the current display list gives a default AccessibleBox.
    if (!m_view || box < 0 || std::size_t(box) >= m_view->displayList().boxes().size())
        return out;
    const DisplayBox& b = m_view->displayList().boxes()[std::size_t(box)];
    // The same defaults as build gives, before describeBox may override them.
    out.name = (b.text + b.detail).trimmed();
    out.description = b.tooltip;
    out.rect = b.rect;
    m_view->describeBox(std::size_t(box), out);
    // A box node returns the view's description as it is.
    if (n.box >= 0)
        return out;
    // A made row is read by its own name.
    AccessibleBox row;
    row.role = QAccessible::Row;
    // The row uses the box's rowName, falling back to the box's own name; its rectangle and row
    // index come from the node.
    row.name = out.rowName.isEmpty() ? out.name : out.rowName;
    row.rect = n.rect;
    row.row = n.row;
    return row;
}

QAccessible::State AccessiblePaintedView::stateOf(int index) const
{
    QAccessible::State state = describe(index).state;
    const Node& n = node(index);
    // Focus is reported only for box nodes, never for made rows.
    if (m_view && n.box >= 0 && n.box == m_view->focusedBox()) {
        state.focusable = true;
        state.focused = m_view->hasFocus();
    }
    // A node whose content rectangle misses the viewport is marked offscreen.
    if (!n.rect.intersects(visibleArea()))
        state.offscreen = true;
    return state;
}

QRect AccessiblePaintedView::screenRect(int index) const
{
    if (!m_view)
        return {};
    const QRect visible = visibleArea();
    QRect r = node(index).rect;
    // What lies past the viewport is not on screen: a tall block ends at its edge.
    if (r.intersects(visible))
        r = r.intersected(visible);
    r.translate(-visible.topLeft());
    // Viewport coordinates are then mapped to global screen coordinates.
    return QRect(m_view->viewport()->mapToGlobal(r.topLeft()), r.size());
}

int AccessiblePaintedView::tableOf(int index) const
{
    // Walks up through the parents to the nearest Table, or -1.
    for (int p = node(index).parent; p >= 0; p = node(p).parent) {
        if (node(p).role == QAccessible::Table)
            return p;
    }
    return -1;
}

std::vector<int> AccessiblePaintedView::tableNodes(int table, QAccessible::Role role) const
{
    std::vector<int> out;
    // Children are pushed reversed, so they pop in reading order and the walk is depth-first in
    // that order.
    std::vector<int> stack(node(table).children.rbegin(), node(table).children.rend());
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        if (node(n).role == role)
            out.push_back(n);
        if (node(n).role == QAccessible::Table)
            continue; // a table in a cell has cells of its own
        stack.insert(stack.end(), node(n).children.rbegin(), node(n).children.rend());
    }
    return out;
}

QAccessibleInterface* AccessiblePaintedView::childAtPoint(int parent, const QPoint& screen) const
{
    build();
    // Only direct children of `parent` are tested.
    const std::vector<int>& children = parent < 0 ? m_top : node(parent).children;
    for (int n : children) {
        // Both tests are needed: an off-screen node keeps its unclipped rectangle, which could
        // contain a point elsewhere on the screen. The first visible child in reading order wins.
        if (screenRect(n).contains(screen) && node(n).rect.intersects(visibleArea()))
            return item(n);
    }
    return nullptr;
}

void AccessiblePaintedView::press(int index) const
{
    const int box = node(index).box;
    // Made rows have no box and cannot be pressed.
    if (!m_view || box < 0)
        return;
    // The box index holds only while the list is the same one.
    const QPointer<PaintedView> view = m_view;
    // A snapshot of the build and place counters. The queued press runs only if neither has
    // changed, since a rebuild or re-placement can renumber boxes.
    const auto list = std::make_pair(view->buildCount(), view->placeCount());
    QMetaObject::invokeMethod(
        view.data(),
        [view, box, list] {
            if (view && std::make_pair(view->buildCount(), view->placeCount()) == list)
                view->pressBox(std::size_t(box));
        },
        Qt::QueuedConnection);
}

void AccessiblePaintedView::build() const
{
    // One build per drop: later queries reuse the tree until dropTree clears m_built.
    if (m_built || !m_view)
        return;
    m_built = true;
    const std::vector<DisplayBox>& boxes = m_view->displayList().boxes();
    // The boxes in the visible area, taken to be in ascending order, which upper_bound below
    // relies on.
    std::vector<std::uint32_t> shown = m_view->accessibleBoxes(visibleArea());
    const int focused = m_view->focusedBox();
    if (focused >= 0 && std::size_t(focused) < boxes.size()
        && std::find(shown.begin(), shown.end(), std::uint32_t(focused)) == shown.end()) {
        // The focused box is added in its sorted place even when it is off screen.
        shown.insert(std::upper_bound(shown.begin(), shown.end(), std::uint32_t(focused)), std::uint32_t(focused));
    }
    for (std::uint32_t box : shown) {
        // Indices beyond the display list are skipped.
        if (box >= boxes.size())
            continue;
        AccessibleBox d;
        d.name = (boxes[box].text + boxes[box].detail).trimmed();
        d.description = boxes[box].tooltip;
        d.rect = boxes[box].rect;
        m_view->describeBox(box, d);
        // Boxes the view gives no role are not exposed.
        if (d.role == QAccessible::NoRole)
            continue;
        if (!d.rowRect.isEmpty()) {
            // The made row is pushed just before its box, so when the row's rectangle holds the
            // box's, the box nests under it.
            Node row;
            row.opener = int(box);
            row.role = QAccessible::Row;
            row.rect = d.rowRect;
            row.row = d.row;
            m_nodes.push_back(std::move(row));
        }
        Node n;
        n.box = int(box);
        n.role = d.role;
        n.rect = d.rect;
        n.row = d.row;
        n.column = d.column;
        n.rowCount = d.rowCount;
        n.columnCount = d.columnCount;
        n.level = d.level;
        n.pressable = d.pressable;
        // The state at build time is the baseline statesChanged compares against.
        n.state = d.state;
        m_nodes.push_back(std::move(n));
    }
    // Boxes come in draw order, a container before what it holds: a node lies in the last node
    // before it whose rectangle holds it; a tree item, in the nearest item above with a lower level.
    for (int i = 0; i < int(m_nodes.size()); ++i) {
        Node& n = m_nodes[std::size_t(i)];
        int parent = -1;
        // The nearest earlier node whose rectangle holds this one becomes its container.
        for (int m = i - 1; m >= 0; --m) {
            if (m_nodes[std::size_t(m)].rect.contains(n.rect)) {
                parent = m;
                break;
            }
        }
        // The container is kept apart from the parent, so tree-level nesting compares only items
        // within the same container.
        n.container = parent;
        // For example, tree items of levels 1, 2, 2, 3 in one container: each level-2 item goes
        // under the level-1 item, and the level-3 item goes under the second level-2 item.
        if (n.role == QAccessible::TreeItem && n.level > 0) {
            for (int m = i - 1; m > n.container; --m) {
                const Node& above = m_nodes[std::size_t(m)];
                if (above.container == n.container && above.role == QAccessible::TreeItem && above.level > 0
                    && above.level < n.level) {
                    parent = m;
                    break;
                }
            }
        }
        n.parent = parent;
        (parent < 0 ? m_top : m_nodes[std::size_t(parent)].children).push_back(i);
    }
    // Sorting by position replaces the draw order in both the top list and every child list.
    const auto order = [this](int a, int b) { return before(node(a), a, node(b), b); };
    std::sort(m_top.begin(), m_top.end(), order);
    for (Node& n : m_nodes)
        std::sort(n.children.begin(), n.children.end(), order);
}

void AccessiblePaintedView::dropTree() const
{
    for (const Node& n : m_nodes) {
        // Deletes each item that was registered; nodes never asked for have id 0.
        if (n.id)
            QAccessible::deleteAccessibleInterface(n.id);
    }
    m_nodes.clear();
    m_top.clear();
    // The next query builds the tree again.
    m_built = false;
}

QRect AccessiblePaintedView::visibleArea() const
{
    if (!m_view)
        return {};
    // The scroll bar values are the content offset, so the result is in content coordinates, like
    // Node::rect.
    return QRect(QPoint(m_view->horizontalScrollBar()->value(), m_view->verticalScrollBar()->value()),
                 m_view->viewport()->size());
}

int AccessiblePaintedView::nodeOfBox(int box) const
{
    if (box < 0)
        return -1;
    // Linear search for the first node with that box; made rows have box -1 and never match.
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes[i].box == box)
            return int(i);
    }
    return -1;
}

} // namespace zendrel
