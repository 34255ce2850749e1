/*
 * Implements the base view's cycle: render clears and rebuilds the display list (all of it, or in
 * row-index mode only the rows around the viewport), relayout places it again without building
 * when the view can, and both then fit the scroll bars, repaint and tell assistive technology.
 * Scrolling and resizing rebuild rows only once the viewport leaves the built range, and a width
 * change queues a single relayout on the event loop. Painting asks the list for the boxes meeting
 * the dirty area, works out each box's marks once and hands them to both the view's painter and
 * the mark overlay. The hovered box is an index into the current list, so render, relayout and
 * every row rebuild reset it to -1.
 */
#include "views/painted_view.h"

#include "views/floating_popup.h"
#include "views/grid_builder.h" // toQString
#include "views/painted_view_accessible.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

#include <climits>
#include <ranges>

namespace zendrel {

PaintedView::PaintedView(QWidget* parent) : QAbstractScrollArea(parent), m_list(std::make_unique<DisplayList>())
{
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setFrameShape(QFrame::NoFrame);
    installPaintedViewAccessibility();
}

PaintedView::~PaintedView()
{
    // The list goes before the widget: nothing may read it through the interface any more.
    if (m_accessible)
        m_accessible->viewDestroyed();
}

void PaintedView::render()
{
    positionsChanging();
    m_hoverBox = -1;
    m_list->clear();
    // Row-index mode is chosen whenever the view reports rows, and buildList is then not called;
    // updateScrollBars afterwards sets the vertical range again from the finished list's height.
    if (rowCount() > 0)
        buildVisibleRows();
    else
        buildList(*m_list, viewport()->width());
    ++m_builds;
    m_builtWidth = viewport()->width();
    updateScrollBars();
    viewport()->update();
    accessibleContentChanged();
}

void PaintedView::buildVisibleRows()
{
    // The height is clamped to at least 1 so the divisions below never divide by zero.
    const int height = std::max(1, rowHeight());
    const std::size_t count = rowCount();
    // Scroll positions are ints: a taller content is cut off at their limit.
    const int total = int(std::min<long long>((long long)count * height, INT_MAX / 2));
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, std::max(0, total - viewport()->height()));
    // The rows of the viewport and a page either side, so a short scroll needs no build.
    const std::size_t page = std::size_t(viewport()->height() / height + 1);
    const std::size_t top = std::size_t(v->value() / height);
    // With a 400-pixel viewport and 20-pixel rows, page is 21; scrolled to 1000 pixels, top is row
    // 50, so rows [29, 93) are built, with the end capped at the row count.
    m_firstRow = top > page ? top - page : 0;
    m_endRow = std::min(count, top + 2 * page + 1);
    m_list->clear();
    buildRows(*m_list, m_firstRow, m_endRow, viewport()->width());
    int width = viewport()->width();
    // The list is as wide as its widest box, so a row wider than the viewport can still be
    // scrolled to horizontally.
    for (const DisplayBox& box : m_list->boxes())
        width = std::max(width, box.rect.right() + 1);
    m_list->finish(width, total, int(m_firstRow) * height, int(m_endRow) * height);
}

bool PaintedView::visibleRowsBuilt() const
{
    const int height = std::max(1, rowHeight());
    const int top = verticalScrollBar()->value();
    // The viewport's rows run from the row at the scroll position to one past the row at its
    // bottom edge; at scroll 1000 with a 400-pixel viewport and 20-pixel rows that is [50, 71),
    // inside a built [29, 93).
    const std::size_t first = std::size_t(top / height);
    const std::size_t end = std::min(rowCount(), std::size_t((top + viewport()->height()) / height + 1));
    return first >= m_firstRow && end <= m_endRow;
}

void PaintedView::relayout()
{
    relayout([this](DisplayList& list, int width) { return placeList(list, width); });
}

void PaintedView::relayout(const std::function<bool(DisplayList&, int)>& change)
{
    positionsChanging();
    m_hoverBox = -1;
    // A false answer falls through to render, which builds afresh and counts a build instead of a
    // placing.
    if (!change(*m_list, viewport()->width())) {
        render();
        return;
    }
    ++m_places;
    m_builtWidth = viewport()->width();
    updateScrollBars();
    viewport()->update();
    accessibleContentChanged();
}

std::optional<QRect> PaintedView::locateCell(const std::string& key) const
{
    // locate answers a negative index when no box in the list shows the value.
    const int i = m_list->locate(key);
    if (i < 0)
        return std::nullopt;
    return m_list->boxes()[std::size_t(i)].rect;
}

std::optional<QRect> PaintedView::locateCell(NodeId node) const
{
    const int i = m_list->locate(node);
    if (i < 0)
        return std::nullopt;
    return m_list->boxes()[std::size_t(i)].rect;
}

bool PaintedView::centreCell(const std::string& key)
{
    std::optional<QRect> rect = locateCell(key);
    if (rect)
        centreRect(*rect);
    return rect.has_value();
}

bool PaintedView::centreCell(NodeId node)
{
    std::optional<QRect> rect = locateCell(node);
    if (rect)
        centreRect(*rect);
    return rect.has_value();
}

void PaintedView::centreRect(const QRect& rect)
{
    // The scroll bar clamps a value outside its range, so a box near the top or bottom of the
    // content ends up as close to the centre as scrolling allows.
    verticalScrollBar()->setValue(rect.center().y() - viewport()->height() / 2);
    QScrollBar* h = horizontalScrollBar();
    // Horizontally it scrolls only when the left edge is left of the view or within 40 pixels of
    // its right edge, leaving a 20-pixel margin; with a 600-pixel viewport at scroll 0, a box at x
    // 580 moves the scroll to 560.
    if (rect.left() < h->value() || rect.left() > h->value() + viewport()->width() - 40)
        h->setValue(rect.left() - 20);
}

QPoint PaintedView::contentOffset() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

QRect PaintedView::globalRect(const QRect& contentRect) const
{
    QRect r = contentRect.translated(-contentOffset());
    return QRect(viewport()->mapToGlobal(r.topLeft()), r.size());
}

void PaintedView::updateScrollBars()
{
    QSize view = viewport()->size();
    verticalScrollBar()->setPageStep(view.height());
    // Each range is the content size less the viewport's, never negative, so content smaller than
    // the viewport cannot scroll.
    verticalScrollBar()->setRange(0, std::max(0, m_list->height() - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setRange(0, std::max(0, m_list->width() - view.width()));
}

void PaintedView::setMarks(ViewMarks marks)
{
    m_marks = std::move(marks);
    viewport()->update();
}

void PaintedView::setDark(bool dark)
{
    m_dark = dark;
    // Tooltips shown over the view take its palette, not the system's.
    const ViewPalette& colours = viewPalette();
    setStyleSheet(QStringLiteral("QToolTip { color: %1; background-color: %2; border: 1px solid %3; padding: 2px; }")
                      .arg(colours.text.name(), colours.headerBackground.name(), colours.control.name()));
    viewport()->update();
}

std::uint16_t PaintedView::marksOf(const DisplayBox& box) const
{
    std::uint16_t takes = 0;
    // The value's marks are masked by `takes`, so a box gets only the kinds of mark the view says
    // it shows; the box's own and the view's marks always pass.
    std::uint16_t result = box.marks | viewMarks(box);
    if (const std::optional<NodeId> node = markedValue(box, takes))
        result |= m_marks.marksOf(*node) & takes;
    return result;
}

QString PaintedView::tooltipOf(const DisplayBox& box) const
{
    std::uint16_t takes = 0;
    const std::optional<NodeId> node = markedValue(box, takes);
    // The box's own tooltip stands unless the box shows a value, takes invalid marks and that
    // value has recorded problems; otherwise the problems come first, separated from it by a blank
    // line.
    if (!node || !(takes & MarkInvalid) || !m_marks.problems || !m_marks.problems->hasProblem(*node))
        return box.tooltip;
    const QString problems = toQString(m_marks.problemMessages(*node));
    return box.tooltip.isEmpty() ? problems : problems + QStringLiteral("\n\n") + box.tooltip;
}

void PaintedView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QPoint offset = contentOffset();
    painter.translate(-offset);
    // The dirty rectangle is in viewport coordinates; shifting it by the offset gives the content
    // area the list is queried with.
    const QRect area = event->rect().translated(offset);
    const std::vector<std::uint32_t> shown = m_list->boxesIn(area);
    std::vector<std::uint16_t> shownMarks;
    // Marks are worked out once for each shown box and kept parallel to `shown`, index for index,
    // for both passes below.
    shownMarks.reserve(shown.size());
    for (std::uint32_t i : shown)
        shownMarks.push_back(marksOf(m_list->boxes()[i]));
    paintBoxes(painter, *m_list, shown, shownMarks, area, m_hoverBox);
    // Marks go on top of everything: a block's headline, or a row's gutter and cells, are drawn
    // after the block or row itself and would cover its bar and outline.
    for (std::size_t k = 0; k < shown.size(); ++k)
        paintMark(painter, m_list->boxes()[shown[k]], shownMarks[k]);
}

void PaintedView::paintMark(QPainter& painter, const DisplayBox& box, std::uint16_t marks)
{
    if (!(marks & (MarkCurrent | MarkInvalid | MarkInvalidAncestor | MarkCurrentProblem)))
        return;
    const ViewPalette& colours = viewPalette();
    const QRect r = box.rect;
    // A problem on the value itself outranks one below it, so at most one bar is drawn; both
    // outlines can be drawn, the current match's last and on top.
    if (marks & MarkInvalid)
        painter.fillRect(QRect(r.left(), r.top(), 2, r.height()), colours.invalid);
    else if (marks & MarkInvalidAncestor)
        painter.fillRect(QRect(r.left(), r.top(), 2, r.height()), colours.dimInvalid);
    const auto outline = [&](const QColor& c) {
        painter.setPen(QPen(c, 2));
        painter.setBrush(Qt::NoBrush);
        // Inset by one pixel so the 2-pixel pen lies inside the box instead of straddling its
        // edge.
        painter.drawRect(QRectF(r).adjusted(1, 1, -1, -1));
    };
    if (marks & MarkCurrentProblem)
        outline(colours.invalid);
    if (marks & MarkCurrent)
        outline(colours.current);
}

void PaintedView::resizeEvent(QResizeEvent* event)
{
    // The base handler runs first so the viewport already has its new size below.
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    if (rowCount() > 0 && !visibleRowsBuilt()) {
        // A taller viewport shows rows not built yet.
        m_hoverBox = -1;
        buildVisibleRows();
        ++m_builds;
        updateScrollBars();
    }
    accessibleContentChanged();
    if (!layoutFollowsWidth() || m_relayoutPending || viewport()->width() == m_builtWidth)
        return;
    // Resizing sends many events: place once, after they settle.
    m_relayoutPending = true;
    QTimer::singleShot(0, this, [this] {
        m_relayoutPending = false;
        // The width is checked again when the timer fires, since a resize back to the built width
        // needs no placing.
        if (viewport()->width() != m_builtWidth)
            relayout();
    });
}

void PaintedView::scrollContentsBy(int, int)
{
    // The viewport is repainted in full from the new content offset instead of being shifted by
    // the deltas, and popups anchored to box positions close.
    positionsChanging();
    FloatingPopup::closeForScroll(this);
    if (rowCount() > 0 && !visibleRowsBuilt()) {
        m_hoverBox = -1;
        buildVisibleRows();
        ++m_builds;
        updateScrollBars();
    }
    viewport()->update();
    accessibleContentChanged();
}

void PaintedView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint() + contentOffset();
    // The pointer is turned into content coordinates before hit testing; only a change of hovered
    // box repaints, but the hook hears every move.
    const int i = m_list->hitTest(pos);
    if (i != m_hoverBox) {
        m_hoverBox = i;
        viewport()->update();
    }
    pointerMoved(pos, i);
}

void PaintedView::pointerMoved(const QPoint&, int) {}

void PaintedView::leaveEvent(QEvent* event)
{
    positionsChanging();
    if (m_hoverBox >= 0) {
        m_hoverBox = -1;
        viewport()->update();
    }
    QAbstractScrollArea::leaveEvent(event);
}

bool PaintedView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QString tip = tooltipAt(help->pos() + contentOffset());
        // A long value wraps inside the tooltip instead of running off the screen.
        if (tip.size() > 120)
            tip = Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal);
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        // The tooltip event counts as handled even when it hides the tooltip, so it goes no
        // further.
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

std::vector<std::uint32_t> PaintedView::accessibleBoxes(const QRect& visible) const
{
    return m_list->boxesIn(visible);
}

void PaintedView::focusedBoxChanged()
{
    // Notifications go nowhere until assistive technology has asked for the view and the interface
    // has been set.
    if (m_accessible)
        m_accessible->focusChanged();
}

void PaintedView::boxStatesChanged()
{
    if (m_accessible)
        m_accessible->statesChanged();
}

void PaintedView::accessibleContentChanged()
{
    if (m_accessible)
        m_accessible->contentChanged();
}

QString PaintedView::tooltipAt(const QPoint& pos) const
{
    // boxesIn lists boxes in draw order, so walking it backwards tries the topmost box at the
    // point first, and the first non-empty tooltip wins.
    for (std::uint32_t i : m_list->boxesIn(QRect(pos, QSize(1, 1))) | std::views::reverse) {
        QString tip = tooltipOf(m_list->boxes()[i]);
        if (!tip.isEmpty())
            return tip;
    }
    return {};
}

} // namespace zendrel
