#pragma once
// What assistive technology reads of a painted view. The view's interface answers from the
// display list: its children are the boxes on screen that the view describes (describeBox),
// nested by their rectangles, with their roles, drawn texts and states; a table box is a table
// (QAccessibleTableInterface) and its cells are table cells with row and column indices. The tree
// is made when assistive technology first asks after a change, from the visible boxes only, and
// dropped (its items deleted) when the content is built again, placed again or scrolled.

#include "views/accessible_box.h"

#include <QAccessibleWidget>
#include <QPointer>

#include <vector>

namespace zendrel {

class PaintedView;

// Registers the interfaces with Qt (once); PaintedView's constructor calls it.
void installPaintedViewAccessibility();

class AccessiblePaintedView : public QAccessibleWidget {
public:
    explicit AccessiblePaintedView(PaintedView* view);
    ~AccessiblePaintedView() override;

    QAccessible::Role role() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // The content changed (built, placed or scrolled): the items go, and assistive technology
    // that read the children hears that they changed.
    void contentChanged();
    // The focused box moved: assistive technology hears of its item while the view has the focus.
    void focusChanged();
    // The view is being destroyed: its items go, and the interface answers for nothing.
    void viewDestroyed();
    // States may have changed without a build (a selection): assistive technology hears of
    // each item read before whose state is not what it was.
    void statesChanged();

    // One exposed box, or a row made for a box that asked for one.
    struct Node {
        int box = -1;    // display box; -1 for a made row
        int opener = -1; // a made row: the box that asked for it
        QAccessible::Role role = QAccessible::NoRole;
        QRect rect;      // content coordinates
        int row = -1, column = -1, rowCount = 0, columnCount = 0, level = 0;
        bool pressable = false;
        int parent = -1; // node index; -1: the view
        int container = -1; // the node whose rectangle holds it
        std::vector<int> children; // in reading order
        QAccessible::Id id = 0;    // the item, once made
        QAccessible::State state;  // as last told
    };

    // For the items (one per node, made when first asked for).
    PaintedView* view() const { return m_view; }
    const Node& node(int index) const { return m_nodes[std::size_t(index)]; }
    QAccessibleInterface* item(int index) const;
    // What the view says of a node now (its name, description and state follow the view).
    AccessibleBox describe(int index) const;
    QAccessible::State stateOf(int index) const;
    QRect screenRect(int index) const;
    // The nearest table around a node, or -1.
    int tableOf(int index) const;
    // The nodes inside table `table` (not inside a table within it) with `role`.
    std::vector<int> tableNodes(int table, QAccessible::Role role) const;
    // The child of node `parent` (-1: the view) under the screen point, or null.
    QAccessibleInterface* childAtPoint(int parent, const QPoint& screen) const;
    // Asks the view to press a node's box once the current call returns (pressing builds again,
    // which deletes the item that asked).
    void press(int index) const;

private:
    void build() const;
    void dropTree() const;
    QRect visibleArea() const;
    int nodeOfBox(int box) const;

    QPointer<PaintedView> m_view;
    mutable std::vector<Node> m_nodes;
    mutable std::vector<int> m_top;
    mutable bool m_built = false;
};

} // namespace zendrel
