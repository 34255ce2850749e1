// Tests of the painted-view base on the offscreen platform, through a view of plain rows: it
// builds once per settled resize, finds a value's box again after every rebuild, and tracks
// the box under the pointer for its painter.
#include "core/read_document.h"
#include "tests/view_state_keys.h"
#include "views/painted_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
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
    void paintBoxes(QPainter& painter, const DisplayList& list, const std::vector<std::uint32_t>& shown,
                    const std::vector<std::uint16_t>&, const QRect&, int hoveredBox) override
    {
        paintedHover = hoveredBox;
        for (std::uint32_t i : shown)
            painter.fillRect(list.boxes()[i].rect, int(i) == hoveredBox ? Qt::red : Qt::white);
    }
};

TEST(PaintedView, AResizeBuildsOnceAfterTheEventsSettle)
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

TEST(PaintedView, LocatesValuesAfterEveryRebuild)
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

TEST(PaintedView, TheBoxUnderThePointerReachesThePainter)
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

// Row-index mode over a real document: one 20-pixel row per element of the root array, painted
// in a colour made from the element's number, so the pixels tell which row is drawn.
class DocumentRowsView : public PaintedView {
public:
    explicit DocumentRowsView(const DocumentStore& store) : m_store(store) {}
    std::size_t rowsBuilt = 0;

    static QColor colourOf(double value)
    {
        const auto v = static_cast<unsigned long>(value);
        return QColor(int(v % 251), int(v / 251 % 241), int(v / 251 / 241 % 239));
    }

    using PaintedView::hoveredBox;

protected:
    // Each row shows its element's marks, all of them.
    std::optional<NodeId> markedValue(const DisplayBox& box, std::uint16_t& takes) const override
    {
        takes = 0xFFFF;
        return displayList().nodeOf(box);
    }
    void buildList(DisplayList& list, int width) override { list.finish(width, 0); }
    std::size_t rowCount() const override { return m_store.size(m_store.root()); }
    int rowHeight() const override { return 20; }
    void buildRows(DisplayList& list, std::size_t first, std::size_t end, int width) override
    {
        rowsBuilt = end - first;
        for (std::size_t r = first; r < end; ++r) {
            const NodeId node = m_store.child(m_store.root(), r);
            DisplayBox box;
            box.kind = BoxKind::ValueCell;
            box.rect = QRect(0, int(r) * 20, width, 20);
            box.key = list.addKey("[" + std::to_string(r) + "]", node);
            list.add(std::move(box));
        }
    }
    void paintBoxes(QPainter& painter, const DisplayList& list, const std::vector<std::uint32_t>& shown,
                    const std::vector<std::uint16_t>&, const QRect&, int hoveredBox) override
    {
        for (std::uint32_t i : shown) {
            const DisplayBox& box = list.boxes()[i];
            painter.fillRect(box.rect, int(i) == hoveredBox ? QColor(Qt::red) : colourOf(m_store.number(*list.nodeOf(box))));
        }
    }

private:
    const DocumentStore& m_store;
};

TEST(PaintedView, AMillionUniformRowsBuildBoxesOnlyNearTheViewport)
{
    constexpr std::size_t kRows = 1000000;
    std::string json = "[";
    for (std::size_t i = 0; i < kRows; ++i)
        json += (i ? "," : "") + std::to_string(i);
    json += "]";
    ReadResult result = readDocument("rows.json", std::string_view(json));
    ASSERT_TRUE(result.store.has_value());
    const DocumentStore store = std::move(*result.store);

    DocumentRowsView view(store);
    view.resize(400, 300);
    view.show();
    view.render();
    QApplication::processEvents(); // the scroll bar takes its room: the rows are built again
    // The viewport holds 15 rows; a page is built on either side.
    EXPECT_LE(view.displayList().boxes().size(), 64u);
    EXPECT_EQ(view.displayList().height(), int(kRows) * 20);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), int(kRows) * 20 - view.viewport()->height());

    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    EXPECT_LE(view.displayList().boxes().size(), 64u);
    const QImage image = view.viewport()->grab().toImage();
    const int bottom = view.viewport()->height() - 5;
    EXPECT_EQ(image.pixelColor(10, bottom), DocumentRowsView::colourOf(double(kRows - 1)));
    EXPECT_EQ(image.pixelColor(10, bottom - 20), DocumentRowsView::colourOf(double(kRows - 2)));

    // Hit testing and hover in content coordinates, far down the rows.
    const QPoint content = QPoint(10, bottom) + QPoint(0, view.verticalScrollBar()->value());
    const int hit = view.displayList().hitTest(content);
    ASSERT_GE(hit, 0);
    EXPECT_EQ(view.displayList().nodeOf(view.displayList().boxes()[std::size_t(hit)]),
              store.child(store.root(), kRows - 1));
    QTest::mouseMove(view.viewport(), QPoint(10, bottom));
    EXPECT_EQ(view.hoveredBox(), hit);
    EXPECT_EQ(view.viewport()->grab().toImage().pixelColor(10, bottom), QColor(Qt::red));

    // A short scroll stays inside the rows built; a jump builds the rows it lands on.
    const std::uint64_t builds = view.buildCount();
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() - 40);
    EXPECT_EQ(view.buildCount(), builds);
    view.verticalScrollBar()->setValue(500000 * 20);
    EXPECT_EQ(view.buildCount(), builds + 1);
    EXPECT_EQ(view.viewport()->grab().toImage().pixelColor(10, 5), DocumentRowsView::colourOf(500000));
}

} // namespace
} // namespace zendrel

namespace zendrel {
namespace {

// The marks live in the base: a view that only says which value a row shows gets the problem
// bar, the current outlines and the problem tooltips, painted without a build.
TEST(PaintedView, MarksAndProblemTooltipsComeFromTheBase)
{
    std::string json = "[0";
    for (int i = 1; i < 100; ++i)
        json += "," + std::to_string(i);
    json += "]";
    ReadResult read = readDocument("rows.json", std::string_view(json));
    ASSERT_TRUE(read.store.has_value());
    const DocumentStore& store = *read.store;
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        DocumentRowsView view(store);
        view.setDark(dark);
        view.resize(300, 400);
        view.show();
        view.render();
        QApplication::processEvents();
        const std::uint64_t builds = view.buildCount();
        ViewMarks marks;
        marks.problems = test_keys::problemsAt(store, {{"[2]", "must be a string"}});
        marks.currentMatch = test_keys::idOf(store, "[5]");
        marks.currentProblem = test_keys::idOf(store, "[2]");
        view.setMarks(marks);
        QApplication::processEvents();
        const QImage image = view.viewport()->grab().toImage();
        EXPECT_EQ(image.pixelColor(0, 2 * 20 + 10), view.viewPalette().invalid);
        EXPECT_EQ(image.pixelColor(150, 5 * 20 + 1), view.viewPalette().current);
        EXPECT_EQ(image.pixelColor(150, 2 * 20 + 1), view.viewPalette().invalid);
        EXPECT_EQ(image.pixelColor(150, 7 * 20 + 10), DocumentRowsView::colourOf(7)); // unmarked
        EXPECT_EQ(view.buildCount(), builds);
        const DisplayList& list = view.displayList();
        const DisplayBox& row2 = list.boxes()[std::size_t(list.locate(test_keys::idOf(store, "[2]")))];
        EXPECT_EQ(view.tooltipOf(row2), QStringLiteral("must be a string"));
        EXPECT_EQ(view.marksOf(row2) & (MarkInvalid | MarkCurrentProblem), MarkInvalid | MarkCurrentProblem);
    }
}

} // namespace
} // namespace zendrel
