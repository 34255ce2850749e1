// Results into the views through the shell's services: a report filters the grid, stepping to a
// match or a problem reveals, marks and centres it, and a result is the tab's own.
#include "support/find_runs.h"
#include "support/shell_fixture.h"

#include "tests/view_state_keys.h"

#include <QScrollBar>

using namespace zendrel;
using zendrel::testing::ShellTest;

namespace {

QByteArray rowsJson(int n)
{
    QByteArray json = "{\"rows\": [";
    for (int i = 0; i < n; ++i)
        json += (i ? "," : "") + QByteArray("{\"id\": ") + QByteArray::number(i) + ", \"tag\": \"t" + QByteArray::number(i % 7) + "\"}";
    return json + "]}";
}

} // namespace

TEST_F(ShellTest, ReportsFilterTheGridAndSteppingShowsTheMatch)
{
    build();
    DocumentTab& tab = openDocument("rows.json", rowsJson(1500));
    GridView* grid = activeGrid();
    ASSERT_NE(grid, nullptr);
    const MatchSetPtr hits = zendrel::testing::searchOf(*tab.store, "t3");
    ASSERT_GT(hits->size(), 200u);

    m_shell->reportFind(FindReport::search(hits));
    EXPECT_EQ(tab.grid.view.filter, nullptr) << "the filter switch is off";
    m_shell->reportFind(FindReport::filterSwitch(true));
    ASSERT_NE(tab.grid.view.filter, nullptr);
    // Only matching rows (and their ancestors) are built now.
    for (const DisplayBox& box : grid->displayList().boxes()) {
        if (box.kind == BoxKind::TableRow) {
            EXPECT_TRUE(tab.grid.view.filter->isAncestor(*grid->displayList().nodeOf(box)));
        }
    }

    // A match in the second chunk (closed): showing it opens the chunk, marks it and centres it.
    m_shell->reportFind(FindReport::filterSwitch(false));
    const int last = int(hits->size()) * 4 / 5;
    const NodeId node = hits->matches()[std::size_t(last)];
    ASSERT_GT(hits->path(*tab.store, node)[1].index, 1000u);
    m_shell->showMatch(last);
    EXPECT_EQ(tab.currentMatch, last);
    EXPECT_EQ(tab.currentMatchPk, hits->pathKey(*tab.store, node));
    EXPECT_EQ(grid->marks().currentMatch, node);
    const std::optional<QRect> cell = grid->locateCell(node);
    ASSERT_TRUE(cell.has_value());
    QCoreApplication::processEvents();
    const QImage image = grid->viewport()->grab().toImage();
    const QPoint offset(grid->horizontalScrollBar()->value(), grid->verticalScrollBar()->value());
    EXPECT_EQ(image.pixelColor(cell->center().x() - offset.x(), cell->top() + 1 - offset.y()), grid->viewPalette().current);
    EXPECT_NEAR(cell->center().y() - offset.y(), grid->viewport()->height() / 2, 12);

    // A new result starts the stepping again.
    m_shell->reportFind(FindReport::search(zendrel::testing::searchOf(*tab.store, "t4")));
    EXPECT_EQ(tab.currentMatch, -1);
    EXPECT_EQ(grid->marks().currentMatch, std::nullopt);
}

TEST_F(ShellTest, ShowingAProblemSwitchesToTheGridAndMarksIt)
{
    build();
    DocumentTab& tab = openDocument("rows.json", rowsJson(20));
    m_shell->switchView(ViewMode::Tree);
    ASSERT_TRUE(m_shell->deliverValidation(tab.id, test_keys::problemsAt(*tab.store, {{R"(["rows",12,"id"])", "must be a string"}})));
    m_shell->showProblem(0);
    EXPECT_EQ(tab.viewMode, ViewMode::Grid);
    EXPECT_EQ(tab.currentDiagnostic, 0);
    EXPECT_EQ(tab.currentDiagnosticPk, R"(["rows",12,"id"])");
    GridView* grid = activeGrid();
    EXPECT_EQ(grid->marks().currentProblem, test_keys::idOf(*tab.store, R"(["rows",12,"id"])"));
    m_shell->showProblem(5); // out of range: nothing
    EXPECT_EQ(tab.currentDiagnostic, 0);
}
