#pragma once
// The grid view of a document: a painted view (painted_view.h) of a nested grid in which expanded
// containers show their children as key/value rows and arrays of objects show as sortable,
// filterable, flippable tables. A render rebuilds the display list from the store and the tab's
// grid state; marks (search, query, validation, the row selection) only repaint.
//
// Hooks the owner fills (all optional):
//   refreshCommands  after every gesture and command: refresh the toolbar and status bar
//                    (status path and status info live in the GridTabState).
//   ask              asks the "Expand all?" question and returns at once; `proceed` runs once the
//                    user confirms, and only while this view still exists. Unset: go on at once.
//   editCell         double-click on a value cell: the value's Path and the cell's rectangle
//                    in viewport coordinates.
//   contextMenu      right-click on an element with a path key, with its targets and the
//                    pointer's global position.
//   columnMenu       the column menu button "▾": the table, column, header rectangle (global).
//   showProfile      the pointer entered a header cell of an unflipped table: the table, column,
//                    header rectangle (global). hideProfile: it left, something scrolled, or a
//                    render happened.

#include "core/document_store.h"
#include "core/path.h"
#include "views/display_list.h"
#include "views/grid_tab_state.h"
#include "views/painted_view.h"
#include "views/view_marks.h"
#include "views/view_palette.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zendrel {

class GridBuilder;
class TextLocale;

// The targets of a right-click.
struct GridMenuTarget {
    Path path;                   // the element's value (its table for header/absent cells)
    std::optional<NodeId> table; // the innermost table around the element
};

class GridView : public PaintedView {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);
    ~GridView() override;

    // The document and the tab's grid state the view draws and changes; both must outlive the
    // view or be replaced. Renders. A tab opens with budgetedExpansion(store, store.root(),
    // state->view) already run (grid_model.h).
    void setDocument(const DocumentStore* store, GridTabState* state);
    // Labels a collapsed root; empty shows "$".
    void setFileName(const QString& name);
    void setDark(bool dark);
    // Repaints; the sets are shared, never copied.
    void setMarkInputs(ViewMarks marks);
    const ViewMarks& markInputs() const { return m_marks; }
    // The marks a box shows and its tooltip (with the problems of its value), as painted.
    std::uint16_t marksOf(const DisplayBox& box) const;
    QString tooltipOf(const DisplayBox& box) const;
    // How many layout nodes were measured since the last build (a build measures each once; a
    // column drag measures only its table and what lies around it).
    std::uint64_t measuredNodes() const;

    // render() rebuilds the display list from the store and the state, widens columns, repaints.
    GridTabState* tabState() const { return m_state; }

    // Toolbar and menu commands.
    void expandAll();
    void collapseAll();
    void expandAllChildren(const Path& container);
    void collapseChildren(const Path& container);
    // Mark as current and centre; a value not drawn yet is revealed and the list built again.
    // The owner switches its tab to the grid view before showing a problem.
    void showMatch(const Path& path);
    void showProblem(const Path& path);

    // Gestures by content position, as the mouse handlers use them (tests call them directly).
    void clickAt(const QPoint& contentPos, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void doubleClickAt(const QPoint& contentPos);
    void rightClickAt(const QPoint& contentPos, const QPoint& globalPos);

    std::function<void()> refreshCommands;
    std::function<void(const QString& title, const QString& text, const QString& confirmLabel,
                       std::function<void()> proceed)> ask;
    std::function<void(const Path& path, const QRect& cellRect)> editCell;
    std::function<void(const GridMenuTarget& target, const QPoint& globalPos)> contextMenu;
    std::function<void(NodeId table, const std::string& column, const QRect& headerRect)> columnMenu;
    std::function<void(NodeId table, const std::string& column, const QRect& headerRect)> showProfile;
    std::function<void()> hideProfile;

    // Assistive technology (grid_view_accessible.cpp).
    void describeBox(std::size_t index, AccessibleBox& out) const override;
    bool pressBox(std::size_t index) override;

protected:
    void buildList(DisplayList& list, int width) override;
    bool placeList(DisplayList& list, int width) override;
    void paintList(QPainter& painter, const DisplayList& list, const QRect& area, int hoveredBox) override;
    void positionsChanging() override { hideHover(); }
    QString tooltipAt(const QPoint& contentPos) const override;
    void pointerMoved(const QPoint& contentPos, int box) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QRect headerRectOf(const DisplayBox& box) const;
    void afterGesture(bool renderNow);
    void hideHover();
    void fullExpansionFrom(const Path& path);
    void expandFully(const Path& path);
    void toggleSort(const DisplayBox& header);
    void selectRow(const DisplayBox& gutter, Qt::KeyboardModifiers modifiers);
    void showCurrent(const Path& path, std::optional<NodeId> ViewMarks::*current);

    const DocumentStore* m_store = nullptr;
    GridTabState* m_state = nullptr;
    QString m_fileName;
    bool m_dark = false;
    ViewMarks m_marks;
    std::unique_ptr<TextLocale> m_locale;
    std::unique_ptr<GridBuilder> m_layout; // the measured layout of the last build
    int m_hoveredHeader = -1; // the header whose profile is on screen
    bool m_onGrip = false;    // the pointer is over a resize grip (and shows the split cursor)
    // A resize drag: the table key, column and the width and pointer x at its start.
    struct Drag { NodeId table = 0; std::string column; int startWidth = 0; int startX = 0; };
    std::optional<Drag> m_drag;
};

} // namespace zendrel
