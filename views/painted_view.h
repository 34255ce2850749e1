#pragma once
// The base of the document views (grid, tree, flat table): a scrolling, custom-painted area
// that draws a display list. The base owns the list, the scroll bars, painting of the boxes in
// the viewport, hit testing, the hovered box, tooltips and locating a value's box; a view
// supplies how its list is built (buildList) and how its boxes are painted (paintBoxes), and
// reacts to the pointer through the virtual hooks. A view whose rows all have one height can
// instead answer rowCount and rowHeight and build only the rows near the viewport (buildRows):
// the list then holds boxes for those rows alone, whatever the number of rows.
//
// The base also keeps the marks of search, query and validation (shared result sets and the
// current match and problem) and looks them up while painting: a view says which value a box
// shows (markedValue) and how a mark is drawn (paintMark), so a new result or a step repaints
// without building. Tooltips of boxes whose value has problems lead with the problem messages.
//
// Assistive technology reads the boxes on screen that the view describes (describeBox;
// painted_view_accessible.h).

#include "views/accessible_box.h"
#include "views/display_list.h"
#include "views/view_marks.h"
#include "views/view_palette.h"

#include <QAbstractScrollArea>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace zendrel {

class AccessiblePaintedView;

class PaintedView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PaintedView(QWidget* parent = nullptr);
    ~PaintedView() override;

    // Rebuilds the display list for the viewport's width, fits the scroll bars, repaints.
    void render();
    const DisplayList& displayList() const { return *m_list; }
    // Places the boxes again for the viewport's width without building (the view measured them
    // at the last build), or builds when the view cannot; fits the scroll bars, repaints.
    void relayout();
    // How many times the display list was built: marks, selection and scrolling only repaint.
    std::uint64_t buildCount() const { return m_builds; }
    // How many times the boxes were placed again without a build.
    std::uint64_t placeCount() const { return m_places; }

    // The box of the value with this path key, or of this value, if drawn (content coordinates).
    std::optional<QRect> locateCell(const std::string& key) const;
    std::optional<QRect> locateCell(NodeId node) const;
    // Scrolls so that the value is centred vertically; false when it is not drawn.
    bool centreCell(const std::string& key);
    bool centreCell(NodeId node);

    // The results to mark, shared and never copied, and the current match and problem; repaints.
    void setMarks(ViewMarks marks);
    const ViewMarks& marks() const { return m_marks; }
    // The colours of the dark or the light theme (tooltips over the view take them too); repaints.
    void setDark(bool dark);
    bool isDark() const { return m_dark; }
    const ViewPalette& viewPalette() const { return m_dark ? ViewPalette::dark() : ViewPalette::light(); }
    // The marks a box shows, as painted: its own, those of the value it shows, and the view's.
    std::uint16_t marksOf(const DisplayBox& box) const;
    // A box's tooltip as shown: the problems of the value it shows first, then its own text.
    QString tooltipOf(const DisplayBox& box) const;

    // What assistive technology reads. The boxes to expose while `visible` (content coordinates)
    // is on screen, in draw order: by default those that meet it; a view adds what it keeps in
    // sight (a sticky header).
    virtual std::vector<std::uint32_t> accessibleBoxes(const QRect& visible) const;
    // Fills `out` for box `index`. It comes with the box's text and detail as name, its tooltip as
    // description and its rectangle, without a role: a view exposes only the boxes it gives one.
    virtual void describeBox(std::size_t /*index*/, AccessibleBox& /*out*/) const {}
    // The role of the view itself.
    virtual QAccessible::Role accessibleRole() const { return QAccessible::Pane; }
    // The box that has the keyboard focus (a cell cursor), or -1.
    virtual int focusedBox() const { return -1; }
    // Does what a click on box `index` does, for assistive technology; false when nothing.
    virtual bool pressBox(std::size_t /*index*/) { return false; }

protected:
    // A view calls this when its focused box moves, and when it gains the keyboard focus.
    void focusedBoxChanged();
    // A view calls this after a change that repaints without building (a row selected), so
    // assistive technology hears of the states that changed.
    void boxStatesChanged();

    // Fills `list` (cleared) for a viewport `width` pixels wide, and finishes it.
    virtual void buildList(DisplayList& list, int width) = 0;
    // Row-index mode: the number of rows (0 leaves the mode off) and their one height in pixels.
    virtual std::size_t rowCount() const { return 0; }
    virtual int rowHeight() const { return 20; }
    // Adds the boxes of rows [first, end) to `list` (cleared), row r at y = r * rowHeight();
    // the base finishes the list. Called again whenever scrolling leaves the rows built.
    virtual void buildRows(DisplayList&, std::size_t /*first*/, std::size_t /*end*/, int /*width*/) {}
    // Paints the boxes `shown` of `list` (those that meet `area`, in draw order, with the marks
    // of each), background included; `hoveredBox` is -1 or the box under the pointer. Content
    // coordinates. The marks that sit on top of every box are drawn afterwards by paintMark.
    virtual void paintBoxes(QPainter& painter, const DisplayList& list, const std::vector<std::uint32_t>& shown,
                            const std::vector<std::uint16_t>& marks, const QRect& area, int hoveredBox) = 0;
    // The value whose marks `box` shows, and which of its marks (MarkHit ... MarkCurrentProblem)
    // it takes; none by default. Only such a box gets its value's problems in its tooltip.
    virtual std::optional<NodeId> markedValue(const DisplayBox&, std::uint16_t& /*takes*/) const { return std::nullopt; }
    // Marks of a box that come from the view alone (a selected row).
    virtual std::uint16_t viewMarks(const DisplayBox&) const { return 0; }
    // Draws the marks that go over every box (the problem bar, current outlines); by default a
    // bar at the left edge for a problem and a 2-pixel outline for the current match or problem.
    virtual void paintMark(QPainter& painter, const DisplayBox& box, std::uint16_t marks);
    // Places the boxes of the list last built again for a viewport `width` pixels wide, measuring
    // nothing; false when the view cannot (the base then builds).
    virtual bool placeList(DisplayList&, int /*width*/) { return false; }
    // Whether the layout depends on the viewport's width (blocks stretch to it): a resize then
    // places the list again (or builds it) once the resizing settles.
    virtual bool layoutFollowsWidth() const { return true; }
    // Before a render and on every scroll: whatever floats over a box position (a profile
    // tooltip, a popup) goes.
    virtual void positionsChanging() {}
    // The pointer moved to `contentPos` (no button held); the base has set the hovered box.
    virtual void pointerMoved(const QPoint& contentPos, int box);
    // The tooltip at a content position: by default the innermost box's own.
    virtual QString tooltipAt(const QPoint& contentPos) const;

    DisplayList& list() { return *m_list; }
    // Changes the list in place with `change(list, viewport width)` (placing it again, laying out
    // one part again) instead of building it; builds when `change` answers false.
    void relayout(const std::function<bool(DisplayList&, int)>& change);
    int hoveredBox() const { return m_hoverBox; }
    QPoint contentOffset() const;
    QRect globalRect(const QRect& contentRect) const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    friend class AccessiblePaintedView;
    // The boxes on screen changed: assistive technology reads them again.
    void accessibleContentChanged();
    void updateScrollBars();
    void centreRect(const QRect& rect);
    // Row-index mode: builds the rows around the viewport; whether the viewport's rows are built.
    void buildVisibleRows();
    bool visibleRowsBuilt() const;

    std::unique_ptr<DisplayList> m_list;
    ViewMarks m_marks;
    bool m_dark = false;
    int m_hoverBox = -1;
    int m_builtWidth = -1;
    std::uint64_t m_builds = 0;
    std::uint64_t m_places = 0;
    std::size_t m_firstRow = 0, m_endRow = 0; // row-index mode: the rows built
    bool m_relayoutPending = false;
    AccessiblePaintedView* m_accessible = nullptr; // once assistive technology asked for the view
};

} // namespace zendrel
