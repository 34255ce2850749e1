// The grid read through Qt's accessibility interfaces, as a screen reader reads it, on a real grid
// view over real documents: blocks, rows and tables with their roles, drawn texts, states and
// table indices; only what is on screen; events when the content changes or the focus moves.
#include "core/read_document.h"
#include "tests/view_state_keys.h"
#include "tests/views/accessible_tree.h"
#include "views/grid_model.h"
#include "views/grid_view.h"

#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLocale>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zendrel {
namespace {

using test_a11y::childNames;
using test_a11y::descendants;
using test_a11y::EventLog;
using test_a11y::find;

// A grid whose box with the keyboard focus is set from outside, as a cell cursor would.
class FocusGridView : public GridView {
public:
    // The value -1 stands for no focused box, so the view reports no focus child until moveFocus
    // runs.
    int focused = -1;
    // GridView asks this override for the focused box, so a test can steer the focus without a
    // real cell cursor.
    int focusedBox() const override { return focused; }
    void moveFocus(int box)
    {
        focused = box;
        // The field is set before the notice so the view reads the new box when it answers; each
        // move yields exactly one Focus event in the last test.
        focusedBoxChanged();
    }
};

// Fixture that reads the JSON, expands it, and shows the view at 900 by 600. It waits until the
// window is exposed, because interface rectangles and childAt depend on real screen geometry.
class Grid {
public:
    explicit Grid(const std::string& json)
    {
        // The English (US) default makes grouped numbers and chunk labels match the expected
        // strings, such as "[0 … 999]".
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ReadResult result = readDocument("t.json", std::string_view(json));
        EXPECT_TRUE(result.store.has_value());
        store = std::move(*result.store);
        // budgetedExpansion fills tab.view with opened containers before the view sees the
        // document; without it the root would be drawn collapsed, as the other file's fixture
        // shows with opened set to false.
        budgetedExpansion(store, store.root(), tab.view);
        view.resize(900, 600);
        view.setFileName(QStringLiteral("data.json"));
        // No status object is passed here: these tests read only the accessibility tree and the
        // display list.
        view.setDocument(&store, &tab, nullptr);
        view.show();
        // Tests that need screen points, such as the childAt and scrolling ones, rely on this
        // wait.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Root interface of the view: a Pane named "Grid" whose children are the drawn blocks.
    QAccessibleInterface* a11y() { return QAccessible::queryAccessibleInterface(&view); }
    QAccessibleInterface* find(QAccessible::Role role, const QString& name) { return test_a11y::find(a11y(), role, name); }
    // Returns the index of the first box of the given kind whose text matches, or -1 if there is
    // none; callers use the result directly as an index into boxes(), so the box must exist.
    int boxOf(BoxKind kind, const QString& text) const
    {
        const auto& boxes = view.displayList().boxes();
        for (std::size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].kind == kind && boxes[i].text == text)
                return int(i);
        return -1;
    }

    // Clicks the first box of the kind at its centre in content coordinates; if there is no such
    // box, it records a failure instead of clicking.
    void click(BoxKind kind)
    {
        for (const DisplayBox& b : view.displayList().boxes()) {
            if (b.kind == kind) {
                view.clickAt(b.rect.center());
                return;
            }
        }
        ADD_FAILURE() << "no box of that kind";
    }

    DocumentStore store;
    GridTabState tab;
    FocusGridView view;
};

// The three orders give a column union of id, sku and qty in first-seen order. The third order
// holds only id, so its sku and qty cells are absent. The two tags items give a nested array
// block.
const std::string kOrders =
    R"({"name":"Ada","orders":[{"id":1,"sku":"A"},{"id":2,"sku":"B","qty":3},{"id":3}],"tags":["x","y"]})";

TEST(GridAccessibility, BlocksKeysAndValuesReadAsGroupsAndRows)
{
    Grid g(kOrders);
    QAccessibleInterface* view = g.a11y();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->role(), QAccessible::Pane);
    EXPECT_EQ(view->text(QAccessible::Name), QStringLiteral("Grid"));
    // The pane holds exactly one child, the root block, and every other item lies below it.
    ASSERT_EQ(view->childCount(), 1);
    QAccessibleInterface* root = view->child(0);
    EXPECT_EQ(root->role(), QAccessible::Grouping);
    EXPECT_EQ(root->text(QAccessible::Name), QStringLiteral("{ }"));
    EXPECT_TRUE(root->state().expanded);
    EXPECT_EQ(root->parent()->role(), QAccessible::Pane);

    // A member of a children grid: a row read by its key, holding the key and the value.
    QAccessibleInterface* name = g.find(QAccessible::Row, "name");
    ASSERT_NE(name, nullptr);
    ASSERT_EQ(name->childCount(), 2);
    EXPECT_EQ(name->child(0)->role(), QAccessible::RowHeader);
    EXPECT_EQ(name->child(1)->role(), QAccessible::Cell);
    EXPECT_EQ(childNames(name), (QStringList{"name", "Ada"}));
    EXPECT_EQ(name->parent()->text(QAccessible::Name), QStringLiteral("{ }"));

    // Nested blocks and array items, in the order they are drawn.
    QAccessibleInterface* tags = g.find(QAccessible::Grouping, "tags");
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(tags->parent()->text(QAccessible::Name), QStringLiteral("{ }"));
    // A block lists its Collapse button first, then its items named by their 1-based position:
    // item 0 reads "1".
    EXPECT_EQ(childNames(tags), (QStringList{"Collapse", "1", "2"}));
    EXPECT_EQ(childNames(tags->child(2)), (QStringList{"2", "y"}));
    // Members follow document order after the Collapse button.
    EXPECT_EQ(childNames(root), (QStringList{"Collapse", "name", "orders", "tags"}));

    // orders is drawn as a table (see the next test), so its toggle is a checked checkbox.
    QAccessibleInterface* toggle = g.find(QAccessible::CheckBox, "Display as table");
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->state().checkable);
    EXPECT_TRUE(toggle->state().checked);
}

TEST(GridAccessibility, ATableIsATableWithHeadersRowsAndCellIndices)
{
    Grid g(kOrders);
    QAccessibleInterface* table = g.find(QAccessible::Table, "orders");
    ASSERT_NE(table, nullptr);
    QAccessibleTableInterface* t = table->tableInterface();
    ASSERT_NE(t, nullptr);
    // Three rows for the three orders, and three columns for the union id, sku and qty, so column
    // 2 is qty.
    EXPECT_EQ(t->rowCount(), 3);
    EXPECT_EQ(t->columnCount(), 3);
    EXPECT_EQ(t->columnDescription(0), QStringLiteral("id"));
    EXPECT_EQ(t->columnDescription(2), QStringLiteral("qty"));
    // A row's description is its gutter text: row index 1 reads "{ } 2".
    EXPECT_EQ(t->rowDescription(1), QStringLiteral("{ } 2"));

    struct Case {
        int row, column;
        const char* name;
    };
    // Rows and columns are 0-based. (2,1) and (2,2) fall where the third order lacks sku and qty;
    // such absent cells still have an interface, with an empty name.
    for (const Case& c : {Case{0, 0, "1"}, Case{1, 1, "B"}, Case{1, 2, "3"}, Case{2, 1, ""}, Case{2, 2, ""}}) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        QAccessibleInterface* cell = t->cellAt(c.row, c.column);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->role(), QAccessible::Cell);
        EXPECT_EQ(cell->text(QAccessible::Name), QString::fromUtf8(c.name));
        QAccessibleTableCellInterface* tc = cell->tableCellInterface();
        ASSERT_NE(tc, nullptr);
        EXPECT_EQ(tc->rowIndex(), c.row);
        EXPECT_EQ(tc->columnIndex(), c.column);
        EXPECT_EQ(tc->table(), table);
        ASSERT_EQ(tc->columnHeaderCells().size(), 1);
        EXPECT_EQ(tc->columnHeaderCells()[0]->text(QAccessible::Name), t->columnDescription(c.column));
        EXPECT_EQ(tc->columnHeaderCells()[0]->role(), QAccessible::ColumnHeader);
        ASSERT_EQ(tc->rowHeaderCells().size(), 1);
        // Each row header carries the 1-based gutter text, so row 1 gives "{ } 2".
        EXPECT_EQ(tc->rowHeaderCells()[0]->text(QAccessible::Name), QStringLiteral("{ } %1").arg(c.row + 1));
        // A cell lies in its row, the row in the table.
        EXPECT_EQ(cell->parent()->role(), QAccessible::Row);
        EXPECT_EQ(cell->parent()->parent(), table);
    }
    // Row 3 is past the last order, so no cell is returned.
    EXPECT_EQ(t->cellAt(3, 0), nullptr);
    // The table reads header first, then its rows in order.
    QStringList rows;
    // The table's children also include the header and the flip button, so only Row children are
    // collected.
    for (int i = 0; i < table->childCount(); ++i)
        if (table->child(i)->role() == QAccessible::Row)
            rows << table->child(i)->text(QAccessible::Name);
    EXPECT_EQ(rows, (QStringList{"{ } 1", "{ } 2", "{ } 3"}));
    EXPECT_EQ(table->child(0)->role(), QAccessible::Button); // the flip control in the corner
    EXPECT_EQ(table->child(0)->text(QAccessible::Name), QStringLiteral("Flip rows/columns"));
}

TEST(GridAccessibility, ASortedHeaderAndASelectedRowReadAsDrawn)
{
    Grid g(kOrders);
    QAccessibleInterface* header = g.find(QAccessible::ColumnHeader, "id");
    ASSERT_NE(header, nullptr);
    ASSERT_NE(header->actionInterface(), nullptr);
    // Pressing the header through the action interface sorts as a click on it would.
    header->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QApplication::processEvents(); // the press waits for the call to return
    // After the sort, the header's name gains a suffix after a space, so it no longer reads plain
    // "id".
    EXPECT_NE(g.find(QAccessible::ColumnHeader, QStringLiteral("id \u25B2")), nullptr);

    // Selecting a row repaints only; the row, its cells and the table say so at once.
    QAccessibleInterface* table = g.find(QAccessible::Table, "orders");
    EXPECT_TRUE(table->tableInterface()->selectedRows().isEmpty());
    // The build count is taken to show that selecting a row repaints without rebuilding the
    // layout.
    const std::uint64_t builds = g.view.buildCount();
    QAccessibleInterface* row = g.find(QAccessible::Row, "{ } 2");
    ASSERT_NE(row, nullptr);
    // The log records only events sent from here on, not those from construction or the sort.
    EventLog log;
    // Clicks the gutter box of the second order in content coordinates, as a mouse click would.
    g.view.clickAt(g.view.displayList().boxes()[std::size_t(g.boxOf(BoxKind::RowGutter, "{ } 2"))].rect.center());
    EXPECT_EQ(g.view.buildCount(), builds);
    // The row hears that it was selected; nothing else changed.
    ASSERT_EQ(log.countOf(QAccessible::StateChanged), 1);
    EXPECT_EQ(log.events.back().name, QStringLiteral("{ } 2"));
    EXPECT_TRUE(row->state().selectable);
    EXPECT_TRUE(row->state().selected);
    EXPECT_FALSE(g.find(QAccessible::Row, "{ } 1")->state().selected);
    // selectedRows is 0-based: the row "{ } 2" is index 1.
    EXPECT_EQ(table->tableInterface()->selectedRows(), QList<int>{1});
    // A selected row marks each of its cells as selected; cells of other rows stay unselected.
    EXPECT_TRUE(table->tableInterface()->cellAt(1, 0)->tableCellInterface()->isSelected());
    EXPECT_FALSE(table->tableInterface()->cellAt(0, 0)->tableCellInterface()->isSelected());
}

TEST(GridAccessibility, PressingTheControlsCollapsesAndExpands)
{
    Grid g(kOrders);
    EventLog log;
    QAccessibleInterface* tags = g.find(QAccessible::Grouping, "tags");
    ASSERT_NE(tags, nullptr);
    // As the first test shows, a block's child 0 is its Collapse button.
    QAccessibleInterface* collapse = tags->child(0);
    ASSERT_EQ(collapse->text(QAccessible::Name), QStringLiteral("Collapse"));
    collapse->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_NE(g.find(QAccessible::Grouping, "tags"), nullptr); // not before the call returned
    QApplication::processEvents();
    // Built again: assistive technology hears that the children changed, and reads the new ones.
    EXPECT_GE(log.countOf(QAccessible::ObjectReorder, &g.view), 1);
    EXPECT_EQ(g.find(QAccessible::Grouping, "tags"), nullptr);
    // Once collapsed, tags is read as a row whose value cell is a preview of the whole array.
    QAccessibleInterface* row = g.find(QAccessible::Row, "tags");
    ASSERT_NE(row, nullptr);
    QAccessibleInterface* preview = row->child(1);
    EXPECT_EQ(preview->role(), QAccessible::Cell);
    EXPECT_EQ(preview->text(QAccessible::Name), QStringLiteral(R"(["x", "y"])"));
    EXPECT_TRUE(preview->state().expandable);
    EXPECT_TRUE(preview->state().collapsed);
    // The preview holds one child, the Expand button, which reopens the array.
    ASSERT_EQ(preview->childCount(), 1);
    QAccessibleInterface* expand = preview->child(0);
    EXPECT_EQ(expand->text(QAccessible::Name), QStringLiteral("Expand"));
    expand->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QApplication::processEvents();
    // Expanding brings back a Grouping named "tags" in place of the row.
    EXPECT_NE(g.find(QAccessible::Grouping, "tags"), nullptr);
}

TEST(GridAccessibility, APressMeantForAListThatIsGoneDoesNothing)
{
    // Held in a unique_ptr so the grid can be destroyed while a press is still queued.
    auto g = std::make_unique<Grid>(kOrders);
    QAccessibleInterface* collapse = g->find(QAccessible::Grouping, "tags")->child(0);
    // Built again before the press runs: its box may stand for something else now.
    collapse->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // render() rebuilds before the queued press runs; the press is then dropped, so tags stays
    // open rather than being collapsed.
    g->view.render();
    QApplication::processEvents();
    EXPECT_NE(g->find(QAccessible::Grouping, "tags"), nullptr);

    // The view goes before the press runs: nothing happens, its items are gone.
    collapse = g->find(QAccessible::Grouping, "tags")->child(0);
    // Only the id is kept, since the interface goes away with the view; accessibleInterface(id)
    // then tells whether it still exists.
    const QAccessible::Id id = QAccessible::uniqueId(collapse);
    collapse->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The grid is destroyed while the press waits in the event queue, so processing events must
    // not touch the destroyed view.
    g.reset();
    QApplication::processEvents();
    EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr);
}

TEST(GridAccessibility, AFlippedTableReadsItsLinesAsRows)
{
    // A root array of two objects gives a table of two items with columns id and v.
    Grid g(R"([{"id":1,"v":"a"},{"id":2}])");
    g.click(BoxKind::FlipControl);
    // After the flip, the root table is named "$".
    QAccessibleInterface* table = g.find(QAccessible::Table, "$");
    ASSERT_NE(table, nullptr);
    QAccessibleTableInterface* t = table->tableInterface();
    EXPECT_EQ(t->rowCount(), 2);    // id, v
    EXPECT_EQ(t->columnCount(), 2); // the two items
    // In a flipped table the columns are the items, each described by its gutter text: column 1 is
    // "{ } 2".
    EXPECT_EQ(t->columnDescription(1), QStringLiteral("{ } 2"));
    // Rows become the keys: row 1 is v.
    EXPECT_EQ(t->rowDescription(1), QStringLiteral("v"));
    QAccessibleInterface* cell = t->cellAt(1, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("a"));
    // A flipped cell still lies in a Row, now named by the key.
    EXPECT_EQ(cell->parent()->role(), QAccessible::Row);
    EXPECT_EQ(cell->parent()->text(QAccessible::Name), QStringLiteral("v"));
    EXPECT_EQ(t->cellAt(1, 1)->text(QAccessible::Name), QString()); // the second item lacks v
}

TEST(GridAccessibility, OnlyWhatIsOnScreenIsExposedAndScrollingRenewsIt)
{
    // 3000 items give chunk rows of a thousand, all closed at first.
    std::string json = "[";
    for (int i = 0; i < 3000; ++i)
        json += (i ? ",{\"id\":" : "{\"id\":") + std::to_string(i) + "}";
    Grid g(json + "]");
    // Open the first chunk: a thousand rows are drawn, a screenful is exposed.
    QAccessibleInterface* chunk = g.find(QAccessible::Row, QStringLiteral("[0 \u2026 999]"));
    ASSERT_NE(chunk, nullptr);
    EXPECT_TRUE(chunk->state().collapsed);
    // Pressing a closed chunk row opens it; the rebuild happens once the events are processed.
    chunk->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QApplication::processEvents();
    QAccessibleInterface* table = g.find(QAccessible::Table, "$");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->tableInterface()->rowCount(), 1003); // three chunk rows and a thousand rows
    // Only rows on screen get interfaces: the bounds bracket one screenful of the 600-pixel view,
    // while the table counts 1003 rows.
    const int exposed = test_a11y::count(table, QAccessible::Row);
    EXPECT_GT(exposed, 20);
    EXPECT_LT(exposed, 40);
    EXPECT_TRUE(g.find(QAccessible::Row, QStringLiteral("[0 \u2026 999]"))->state().expanded);
    // Row 0 is the open chunk row itself, so row 1 is item 0 and row 500 is item 499.
    QAccessibleInterface* first = table->tableInterface()->cellAt(1, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("0"));
    const QAccessible::Id firstId = QAccessible::uniqueId(first);
    // Row 500 is within rowCount but off screen, so it has no cell.
    EXPECT_EQ(table->tableInterface()->cellAt(500, 0), nullptr); // not on screen

    EventLog log;
    // Scrolls so that item 499 comes into view; the test takes each row to be 20 pixels high.
    g.view.verticalScrollBar()->setValue(499 * 20);
    // A scroll that changes the exposed set sends exactly one reorder on the view.
    EXPECT_EQ(log.countOf(QAccessible::ObjectReorder, &g.view), 1);
    EXPECT_EQ(QAccessible::accessibleInterface(firstId), nullptr); // the items shown before are gone
    // The earlier table interface was replaced with the exposed items, so it is looked up again.
    table = g.find(QAccessible::Table, "$");
    ASSERT_NE(table, nullptr);
    QAccessibleInterface* cell = table->tableInterface()->cellAt(500, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("499"));
    // Row 1 (item 0) has scrolled off, so it now has no cell.
    EXPECT_EQ(table->tableInterface()->cellAt(1, 0), nullptr);
    EXPECT_LT(test_a11y::count(table, QAccessible::Row), 40);
    // Its place on screen is where it is drawn.
    const QRect drawn = g.view.displayList().boxes()[std::size_t(g.boxOf(BoxKind::RowGutter, "{ } 500"))].rect;
    // Box rectangles are in content coordinates: subtracting the scroll value gives viewport
    // coordinates, and mapToGlobal gives the screen point that rect() uses.
    const QPoint screen = g.view.viewport()->mapToGlobal(drawn.center() - QPoint(0, g.view.verticalScrollBar()->value()));
    EXPECT_TRUE(cell->parent()->rect().contains(screen));
}

TEST(GridAccessibility, ChildAtFindsTheCellUnderAPoint)
{
    Grid g(kOrders);
    QAccessibleInterface* cell = g.find(QAccessible::Table, "orders")->tableInterface()->cellAt(1, 1);
    ASSERT_NE(cell, nullptr);
    // rect() is in screen coordinates, which childAt also takes.
    const QPoint point = cell->rect().center();
    QAccessibleInterface* at = g.a11y();
    QAccessibleInterface* deepest = nullptr;
    // Descends from the view through childAt until nothing is hit; the deepest hit must be the
    // cell itself, not its row or table.
    while ((at = at->childAt(point.x(), point.y())))
        deepest = at;
    EXPECT_EQ(deepest, cell);
}

TEST(GridAccessibility, TheFocusedBoxIsFocusedAndAnnounced)
{
    Grid g(kOrders);
    // The window must be active for the focused state and the Focus events to apply.
    g.view.setFocus();
    QApplication::setActiveWindow(&g.view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&g.view));
    QAccessibleInterface* view = g.a11y();
    // The fixture starts with focused at -1, so no child has the focus.
    EXPECT_EQ(view->focusChild(), nullptr);
    EventLog log;
    // Moves the focus to the value cell of "name", whose drawn text is "Ada".
    g.view.moveFocus(g.boxOf(BoxKind::ValueCell, "Ada"));
    ASSERT_EQ(log.countOf(QAccessible::Focus), 1);
    EXPECT_EQ(log.events.back().name, QStringLiteral("Ada"));
    QAccessibleInterface* focused = view->focusChild();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->text(QAccessible::Name), QStringLiteral("Ada"));
    EXPECT_TRUE(focused->state().focused);
    // The event names the same interface that focusChild returns, matched by unique id.
    EXPECT_EQ(QAccessible::uniqueId(focused), log.events.back().id);
    g.view.moveFocus(g.boxOf(BoxKind::ValueCell, "B"));
    EXPECT_EQ(log.events.back().name, QStringLiteral("B"));
    // Moving the focus to "B" clears the focused state of the earlier cell.
    EXPECT_FALSE(find(view, QAccessible::Cell, "Ada")->state().focused);
}

} // namespace
} // namespace zendrel
