// Tests of the painted-view base on the offscreen platform, through a view of plain rows: it
// builds once per settled resize, finds a value's box again after every rebuild, and tracks
// the box under the pointer for its painter.
#include "views/painted_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

namespace zendrel {
namespace {

// One 20-pixel row per value "[i]", as wide as the viewport.
class RowsView : public PaintedView {
public:
    int rows = 50;
    int builds = 0;
    int lastWidth = -1;
    int paintedHover = -2;

    using PaintedView::hoveredBox;

protected:
    void buildList(DisplayList& list, int width) override
    {
        ++builds;
        lastWidth = width;
        for (int i = 0; i < rows; ++i) {
            DisplayBox box;
            box.kind = BoxKind::ValueCell;
            box.rect = QRect(0, i * 20, width, 20);
            box.key = list.addKey("[" + std::to_string(i) + "]", NodeId(i));
            list.add(std::move(box));
        }
        list.finish(width, rows * 20);
    }
    void paintList(QPainter& painter, const DisplayList& list, const QRect& area, int hoveredBox) override
    {
        paintedHover = hoveredBox;
        for (std::uint32_t i : list.boxesIn(area))
            painter.fillRect(list.boxes()[i].rect, int(i) == hoveredBox ? Qt::red : Qt::white);
    }
};

TEST(PaintedView, aResizeBuildsOnceAfterTheEventsSettle)
{
    RowsView view;
    view.resize(400, 300);
    view.show();
    view.render();
    const int before = view.builds;
    for (int w : {500, 520, 540, 560})
        view.resize(w, 300);
    EXPECT_EQ(view.builds, before); // nothing yet: the events are still coming
    QApplication::processEvents();
    EXPECT_EQ(view.builds, before + 1);
    EXPECT_EQ(view.lastWidth, view.viewport()->width());
    view.resize(560, 200); // the same width: no new layout
    QApplication::processEvents();
    EXPECT_EQ(view.builds, before + 1);
}

TEST(PaintedView, locatesValuesAfterEveryRebuild)
{
    RowsView view;
    view.resize(400, 300);
    view.render();
    ASSERT_TRUE(view.locateCell("[40]").has_value());
    EXPECT_EQ(view.locateCell("[40]")->top(), 800);
    view.rows = 10;
    view.render();
    EXPECT_FALSE(view.locateCell("[40]").has_value());
    EXPECT_EQ(view.locateCell("[9]")->top(), 180);
    EXPECT_TRUE(view.centreCell("[9]"));
    EXPECT_FALSE(view.centreCell("[10]"));
}

TEST(PaintedView, theBoxUnderThePointerReachesThePainter)
{
    RowsView view;
    view.resize(400, 300);
    view.show();
    view.render();
    QTest::mouseMove(view.viewport(), QPoint(10, 45));
    EXPECT_EQ(view.hoveredBox(), 2);
    const QImage image = view.viewport()->grab().toImage();
    EXPECT_EQ(view.paintedHover, 2);
    EXPECT_EQ(image.pixelColor(10, 45), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(10, 5), QColor(Qt::white));
    view.render(); // positions change: nothing is hovered until the pointer moves again
    EXPECT_EQ(view.hoveredBox(), -1);
}

} // namespace
} // namespace zendrel
