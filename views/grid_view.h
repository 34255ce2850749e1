#pragma once
// The grid view of a document: a painted view (painted_view.h) of a nested grid in which expanded
// containers show their children as key/value rows and arrays of objects show as sortable,
// filterable, flippable tables. A render rebuilds the display list from the store and the tab's
// grid state; marks (search, query, validation, the row selection) only repaint. It reports
// gestures through the hooks of the document-view interface (document_view.h).

#include "core/document_store.h"
#include "core/path.h"
#include "views/display_list.h"
#include "views/document_view.h"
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

class GridView : public PaintedView, public DocumentView {
    Q_OBJECT
public:
    explicit GridView(QWidget* parent = nullptr);
    ~GridView() override;

    // The document, the tab's grid state and the status texts the view draws and changes; all
    // must outlive the view or be replaced. Renders. A tab opens with budgetedExpansion(store,
    // store.root(), state->view) already run (grid_model.h).
    void setDocument(const DocumentStore* store, GridTabState* state, ViewStatus* status);
    // How many layout nodes were measured since the last build (a build measures each once; a
    // column drag measures only its table and what lies around it).
    std::uint64_t measuredNodes() const;

    GridTabState* tabState() const { return m_state; }

    // The document-view interface. render() rebuilds the display list from the store and the
    // state, widens columns, repaints. Showing a value not drawn yet reveals it and builds the
    // list again; the owner switches its tab to the grid view before showing a problem.
    QWidget* widget() override { return this; }
    void render() override { PaintedView::render(); }
    void setDark(bool dark) override { PaintedView::setDark(dark); }
    // Labels a collapsed root; empty shows "$".
    void setFileName(const QString& name) override;
    void setMarks(ViewMarks marks) override { PaintedView::setMarks(std::move(marks)); }
    bool expands() const override { return true; }
    void expandAll() override;
    void collapseAll() override;
    void expandChildren(const Path& container) override;
    void collapseChildren(const Path& container) override;
    bool findsMatches() const override { return true; }
    void showMatch(const Path& path) override;
    void showProblem(const Path& path) override;

    // Gestures by content position, as the mouse handlers use them (tests call them directly).
    void clickAt(const QPoint& contentPos, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void doubleClickAt(const QPoint& contentPos);
    void rightClickAt(const QPoint& contentPos, const QPoint& globalPos);

    // Assistive technology (grid_view_accessible.cpp).
    void describeBox(std::size_t index, AccessibleBox& out) const override;
    bool pressBox(std::size_t index) override;

protected:
    void buildList(DisplayList& list, int width) override;
    bool placeList(DisplayList& list, int width) override;
    void paintBoxes(QPainter& painter, const DisplayList& list, const std::vector<std::uint32_t>& shown,
                    const std::vector<std::uint16_t>& marks, const QRect& area, int hoveredBox) override;
    std::optional<NodeId> markedValue(const DisplayBox& box, std::uint16_t& takes) const override;
    std::uint16_t viewMarks(const DisplayBox& box) const override;
    void positionsChanging() override { hideHover(); }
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
    void reveal(const Path& path);

    const DocumentStore* m_store = nullptr;
    GridTabState* m_state = nullptr;
    ViewStatus* m_status = nullptr;
    QString m_fileName;
    std::unique_ptr<TextLocale> m_locale;
    std::unique_ptr<GridBuilder> m_layout; // the measured layout of the last build
    int m_hoveredHeader = -1; // the header whose profile is on screen
    bool m_onGrip = false;    // the pointer is over a resize grip (and shows the split cursor)
    // A resize drag: the table key, column and the width and pointer x at its start.
    struct Drag { NodeId table = 0; std::string column; int startWidth = 0; int startX = 0; };
    std::optional<Drag> m_drag;
};

} // namespace zendrel
