// Tests of the grid view on the offscreen platform: what a render draws (through the display
// list), the gestures and the expansion commands.
#include "core/read_document.h"
#include "find/find_results.h"
#include "support/find_runs.h"
#include "tests/view_state_keys.h"
#include "views/cell_text.h"
#include "views/grid_builder.h"
#include "views/grid_model.h"
#include "views/grid_view.h"
#include "views/qt_text_locale.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLocale>
#include <QTextLayout>
#include <QToolTip>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

namespace zendrel {
namespace {

using test_keys::chunkKeysOf;
using test_keys::keysOf;

// Builds an array of n objects {"id":i,"v":i*10}; for example, rowsJson(2) gives
// [{"id":0,"v":0},{"id":1,"v":10}], a table with two columns.
std::string rowsJson(int n)
{
    std::string json = "[";
    for (int i = 0; i < n; ++i)
        json += (i ? ",{\"id\":" : "{\"id\":") + std::to_string(i) + ",\"v\":" + std::to_string(i * 10) + "}";
    return json + "]";
}

class Grid {
public:
    // When opened is false, no expansion is applied and the root is drawn collapsed. The view is
    // not shown here, so tests that need the mouse or pixels call show() themselves.
    explicit Grid(const std::string& json, bool opened = true)
    {
        // The fixed English (US) locale gives the "1,000" style grouping used in chunk labels and
        // counts.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ReadResult result = readDocument("t.json", std::string_view(json));
        EXPECT_TRUE(result.store.has_value());
        store = std::move(*result.store);
        if (opened)
            budgetedExpansion(store, store.root(), tab.view);
        view.resize(1200, 800);
        view.setFileName(QStringLiteral("data.json"));
        // The status object lets tests read status.path and status.info after clicks and commands.
        view.setDocument(&store, &tab, &status);
    }

    // Maps a path key such as R"(["a","b"])" to its node id in this store.
    NodeId id(const char* key) const { return test_keys::idOf(store, key); }
    const DisplayList& list() const { return view.displayList(); }
    std::vector<const DisplayBox*> boxes(BoxKind kind) const
    {
        std::vector<const DisplayBox*> out;
        for (const DisplayBox& b : list().boxes())
            if (b.kind == kind)
                out.push_back(&b);
        return out;
    }
    // Matches either text or detail, so boxes whose label lives in detail can be found by that
    // label too.
    const DisplayBox* find(BoxKind kind, const QString& text) const
    {
        for (const DisplayBox& b : list().boxes())
            if (b.kind == kind && (b.text == text || b.detail == text))
                return &b;
        return nullptr;
    }
    // An empty key matches any box of the kind; otherwise the box's path key, from keyOf, must
    // equal it.
    const DisplayBox* first(BoxKind kind, const std::string& key = {}) const
    {
        for (const DisplayBox& b : list().boxes())
            if (b.kind == kind && (key.empty() || list().keyOf(b) == key))
                return &b;
        return nullptr;
    }
    // ASSERT_NE inside a helper returns only from the helper, so a null box skips the click while
    // the test goes on.
    void click(const DisplayBox* box, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        ASSERT_NE(box, nullptr);
        view.clickAt(box->rect.center(), mods);
    }
    // Gutter texts in drawn order, 1-based like "{ } 1"; empty while every row sits in a closed
    // chunk.
    QStringList gutters() const
    {
        QStringList out;
        for (const DisplayBox* b : boxes(BoxKind::RowGutter))
            out << b->text;
        return out;
    }
    // Uses detail when text is empty, so rows whose label sits in detail are listed by it.
    QStringList texts(BoxKind kind) const
    {
        QStringList out;
        for (const DisplayBox* b : boxes(kind))
            out << (b->text.isEmpty() ? b->detail : b->text);
        return out;
    }

    DocumentStore store;
    GridTabState tab;
    ViewStatus status;
    GridView view;
};

TEST(GridView, RootStringIsOneValueCellThatOpensTheEditor)
{
    Grid g(R"("hello")");
    ASSERT_EQ(g.list().boxes().size(), 1u);
    const DisplayBox& cell = g.list().boxes()[0];
    EXPECT_EQ(cell.kind, BoxKind::ValueCell);
    EXPECT_EQ(cell.text, QStringLiteral("hello"));
    std::optional<Path> edited;
    // The edit hook receives the path of the double-clicked value.
    g.view.hooks.editValue = [&](const Path& p, const QRect&) { edited = p; };
    g.view.doubleClickAt(cell.rect.center());
    ASSERT_TRUE(edited.has_value());
    // The document root has an empty path.
    EXPECT_TRUE(edited->empty());
}

TEST(GridView, CollapsedObjectRootShowsFileNameAndPreviewThenExpands)
{
    Grid g(R"({"a":1,"b":{"c":[1,2]}})", false);
    // A collapsed root shows the name given through setFileName as its key.
    EXPECT_EQ(g.texts(BoxKind::KeyCell), QStringList{"data.json"});
    const DisplayBox* preview = g.first(BoxKind::PreviewCell);
    ASSERT_NE(preview, nullptr);
    // In the preview, the innermost array's items are replaced with "...".
    EXPECT_EQ(preview->text, QStringLiteral(R"({"a": 1, "b": {"c": ["..."]}})"));
    // Clicking the drop button expands; the next line shows that more than one level opens.
    g.click(g.first(BoxKind::DropButton));
    EXPECT_TRUE(g.tab.view.expanded.contains(g.id(R"(["b","c"])"))); // budgeted expansion, not one level
    EXPECT_NE(g.first(BoxKind::Block, "[]"), nullptr);
    // The status path of the root reads "$".
    EXPECT_EQ(g.status.path, "$");
}

TEST(GridView, AbsentCellsAreTintedAndDifferFromNull)
{
    Grid g(R"([{"id":1,"n":null},{"id":2},{"n":3},{"id":4},{"id":5}])");
    EXPECT_EQ(g.gutters(), (QStringList{"{ } 1", "{ } 2", "{ } 3", "{ } 4", "{ } 5"}));
    std::vector<const DisplayBox*> absent = g.boxes(BoxKind::AbsentCell);
    // Four absent cells against one null: a null value is drawn as a value, not as an absent cell.
    ASSERT_EQ(absent.size(), 4u); // row 3 lacks id; rows 2, 4, 5 lack n
    const DisplayBox* row3 = g.find(BoxKind::RowGutter, "{ } 3");
    const DisplayBox* idHeader = g.find(BoxKind::HeaderCell, "id");
    bool found = false;
    for (const DisplayBox* b : absent)
        found |= b->rect.top() == row3->rect.top() && b->rect.left() == idHeader->rect.left();
    EXPECT_TRUE(found);
    // Row 0's n holds null, so it is a ValueCell of kind Null.
    const DisplayBox* null = g.first(BoxKind::ValueCell, R"([0,"n"])");
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(null->valueKind, ValueKind::Null);
}

// Flipping is allowed for 1000 rows but not for 1001.
TEST(GridView, FlipControlFollowsTheThousandRowLimit)
{
    Grid small(rowsJson(1000));
    const DisplayBox* flip = small.first(BoxKind::FlipControl);
    ASSERT_NE(flip, nullptr);
    EXPECT_EQ(flip->tooltip, QStringLiteral("Flip rows/columns"));
    small.click(flip);
    EXPECT_TRUE(small.tab.view.flipped.contains(small.id("[]")));
    // Flipped, each column becomes a line: id and v give two line labels.
    EXPECT_EQ(small.boxes(BoxKind::LineLabel).size(), 2u); // one line per column
    // A flipped table draws no row gutters or resize grips.
    EXPECT_TRUE(small.boxes(BoxKind::RowGutter).empty());
    EXPECT_TRUE(small.boxes(BoxKind::ResizeGrip).empty());
    // Each of the 1000 items becomes a header cell.
    EXPECT_EQ(small.boxes(BoxKind::HeaderCell).size(), 1000u);

    Grid large(rowsJson(1001));
    flip = large.first(BoxKind::FlipControl);
    EXPECT_TRUE(flip->flags & FlagDisabled);
    EXPECT_EQ(flip->tooltip, QStringLiteral("Flip is unavailable for tables larger than 1,000 rows"));
    // A click on the disabled control leaves the flipped set unchanged.
    large.click(flip);
    EXPECT_FALSE(large.tab.view.flipped.contains(large.id("[]")));
}

TEST(GridView, AQueryFilterChunksAContainerItHoldsWholeButNotOneWhoseChildrenItChooses)
{
    // 2500 numbers in one array under "big".
    std::string json = "{\"big\": [";
    for (int i = 0; i < 2500; ++i)
        json += (i ? "," : "") + std::to_string(i);
    json += "]}";
    Grid g(json);
    g.tab.view.expanded.insert(g.id(R"(["big"])"));
    // The container is a match: all its children show, in chunks as without a filter.
    g.tab.view.filter = filterOf(testing::queryOf(g.store, "$.big"), true);
    g.view.render();
    // 2500 items give three chunks: two full ones of a thousand and a last one of 500, ending at
    // 2,499.
    EXPECT_EQ(g.texts(BoxKind::ChunkRow),
              (QStringList{"[0 \u2026 999]", "[1,000 \u2026 1,999]", "[2,000 \u2026 2,499]"}));
    // Children chosen through the matches (bounded by the match cap) are not chunked.
    g.tab.view.filter = filterOf(testing::queryOf(g.store, "$.big[?(@ > 2490)]"), true);
    g.view.render();
    // A filter that picks children (items 2491 to 2499 here) shows them without chunk rows.
    EXPECT_TRUE(g.texts(BoxKind::ChunkRow).isEmpty());
}

TEST(GridView, LargeTablesShowClosedChunkRowsWithGroupedLabels)
{
    Grid g(rowsJson(2500));
    // 2500 rows start as three closed chunk rows, so no gutters are drawn.
    EXPECT_EQ(g.texts(BoxKind::ChunkRow),
              (QStringList{"[0 \u2026 999]", "[1,000 \u2026 1,999]", "[2,000 \u2026 2,499]"}));
    EXPECT_TRUE(g.gutters().isEmpty());
    // A notice is set so the test can check that opening a chunk clears it.
    g.status.info = "notice";
    g.click(g.find(BoxKind::ChunkRow, "[1,000 \u2026 1,999]"));
    EXPECT_TRUE(g.status.info.empty());
    QStringList gutters = g.gutters();
    ASSERT_EQ(gutters.size(), 1000);
    // The gutter keeps the document index 1-based: item 1000 reads "{ } 1001", item 1999 reads "{
    // } 2000".
    EXPECT_EQ(gutters.front(), QStringLiteral("{ } 1001"));
    EXPECT_EQ(gutters.back(), QStringLiteral("{ } 2000"));
}

TEST(GridView, HeaderClicksCycleTheSortAndOpenChunksKeepTheirPositions)
{
    Grid g(rowsJson(2500));
    // The first header click sorts ascending by that column.
    g.click(g.find(BoxKind::HeaderCell, "v"));
    EXPECT_EQ(g.tab.view.sort[g.id("[]")], (SortRecord{"v", SortDir::Asc}));
    g.click(g.find(BoxKind::ChunkRow, "[0 \u2026 999]"));
    // With the ascending sort, chunk 0 holds the smallest v, item 0 with v 0.
    EXPECT_EQ(g.gutters().front(), QStringLiteral("{ } 1"));
    g.click(g.find(BoxKind::HeaderCell, "v"));
    EXPECT_EQ(g.tab.view.sort[g.id("[]")], (SortRecord{"v", SortDir::Desc}));
    // The second click sorts descending; chunk 0 stays open and now holds the largest v, item 2499
    // with v 24990, whose gutter reads "{ } 2500".
    EXPECT_EQ(g.gutters().front(), QStringLiteral("{ } 2500")); // same open chunk, other rows
    EXPECT_EQ(g.find(BoxKind::HeaderCell, "v")->detail, QStringLiteral(" \u25BC"));
    // The third click removes the sort for the table.
    g.click(g.find(BoxKind::HeaderCell, "v"));
    EXPECT_FALSE(g.tab.view.sort.contains(g.id("[]")));
    g.click(g.find(BoxKind::HeaderCell, "v"));
    // Clicking another header starts a new ascending sort on it, replacing the one on v.
    g.click(g.find(BoxKind::HeaderCell, "id"));
    EXPECT_EQ(g.tab.view.sort[g.id("[]")], (SortRecord{"id", SortDir::Asc}));
}

TEST(GridView, CornerCountsRowsPassingColumnFiltersOnly)
{
    Grid g(rowsJson(100));
    // Each entry excludes an id value: 0 to 39 are taken out, so 60 of 100 rows pass.
    for (int i = 0; i < 40; ++i)
        g.tab.view.colFilters[g.id("[]")]["id"].insert("n:" + std::to_string(i));
    g.view.render();
    const DisplayBox* corner = g.first(BoxKind::Corner);
    // The corner reads passing rows over all rows: " 60/100".
    EXPECT_EQ(corner->detail, QStringLiteral(" 60/100"));
    // A column with a filter gets a mark in its header detail.
    EXPECT_EQ(g.find(BoxKind::HeaderCell, "id")->detail, QStringLiteral("\u2207"));
    EXPECT_EQ(g.gutters().size(), 60);
    // A text filter matching items 50 and 60 narrows the gutters to "{ } 51" and "{ } 61", yet the
    // corner still counts only the column filters.
    g.tab.view.filter = test_keys::filterAt(g.store, {"[50]", "[60]"}, false);
    g.view.render();
    EXPECT_EQ(g.first(BoxKind::Corner)->detail, QStringLiteral(" 60/100"));
    EXPECT_EQ(g.gutters(), (QStringList{"{ } 51", "{ } 61"}));
    // When no row holds the excluded value, all rows pass and the corner count is not shown.
    g.tab.view.colFilters[g.id("[]")]["id"] = {"n:5000"}; // excludes a value no row holds
    g.view.render();
    EXPECT_TRUE(g.first(BoxKind::Corner)->detail.isEmpty());
}

TEST(GridView, GutterClicksSelectRowsWithCtrl)
{
    Grid g(rowsJson(5));
    // Each Ctrl-click adds a row to the selection and records the table it belongs to.
    g.click(g.find(BoxKind::RowGutter, "{ } 1"), Qt::ControlModifier);
    g.click(g.find(BoxKind::RowGutter, "{ } 2"), Qt::ControlModifier);
    EXPECT_EQ(keysOf(g.store, g.tab.selection.rows), (KeySet{"[0]", "[1]"}));
    EXPECT_EQ(g.tab.selection.table, g.id("[]"));
    EXPECT_TRUE(g.view.marksOf(*g.find(BoxKind::RowGutter, "{ } 2")) & MarkSelected);
    // A plain click replaces the selection with that one row.
    g.click(g.find(BoxKind::RowGutter, "{ } 3"));
    EXPECT_EQ(keysOf(g.store, g.tab.selection.rows), KeySet{"[2]"});
    // A Ctrl-click on a selected row removes it, here leaving the selection empty.
    g.click(g.find(BoxKind::RowGutter, "{ } 3"), Qt::ControlModifier);
    EXPECT_TRUE(g.tab.selection.rows.empty());
}

TEST(GridView, InitialColumnWidthsFollowNamesAndFirstValues)
{
    std::string name(50, 'n');
    Grid g("[{\"" + name + "\":1,\"id\":1},{\"id\":2}]");
    // With the formula given further down, 50 units would give 50 * 7.5 + 48 = 423, yet the width
    // is held at 360.
    EXPECT_EQ(g.tab.widths[g.id("[]")][name], 360);
    EXPECT_EQ(g.tab.widths[g.id("[]")]["id"], 64);
    EXPECT_EQ(g.find(BoxKind::HeaderCell, "id")->rect.width(), 64);
    // 10 code units: 10 * 7.5 + 48 = 123; the width counts UTF-16 units, not bytes.
    Grid u(R"([{"k":"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"},{"k":"a"}])");
    EXPECT_EQ(u.tab.widths[u.id("[]")]["k"], 123);
    Grid h(R"([{"abc":1},{"abc":2}])"); // 3 * 7.5 = 22.5 rounds half up to 23
    // "abcdefghi" has 9 units: 9 * 7.5 + 48 = 115.5, which rounds half up to 116.
    EXPECT_EQ(GridBuilder::initialColumnWidth(h.store, h.store.root(), "abcdefghi"), 116);
}

TEST(GridView, DragOnAGripResizesWithAFortyPixelMinimumAndNeverSorts)
{
    Grid g(rowsJson(3));
    // The mouse events below need a shown widget.
    g.view.show();
    const DisplayBox* grip = nullptr;
    for (const DisplayBox* b : g.boxes(BoxKind::ResizeGrip))
        if (g.list().tables()[std::size_t(b->table)].columns[std::size_t(b->column)] == "v")
            grip = b;
    ASSERT_NE(grip, nullptr);
    QPoint start = grip->rect.center();
    int before = g.tab.widths[g.id("[]")]["v"];
    // The view is not scrolled, so the grip's content coordinates serve as viewport coordinates.
    QTest::mousePress(g.view.viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(g.view.viewport(), start + QPoint(30, 0));
    // The width follows the drag one pixel per pixel.
    EXPECT_EQ(g.tab.widths[g.id("[]")]["v"], before + 30);
    // A drag 300 pixels to the left would go below the minimum, so the width stops at 40.
    QTest::mouseMove(g.view.viewport(), start - QPoint(300, 0));
    EXPECT_EQ(g.tab.widths[g.id("[]")]["v"], 40);
    QTest::mouseRelease(g.view.viewport(), Qt::LeftButton, {}, start - QPoint(300, 0));
    // Releasing a grip drag must not count as a header click.
    EXPECT_FALSE(g.tab.view.sort.contains(g.id("[]")));
    EXPECT_EQ(g.find(BoxKind::HeaderCell, "v")->rect.width(), 40);
    g.view.setDocument(&g.store, &g.tab, &g.status); // as after a switch to another view and back
    EXPECT_EQ(g.find(BoxKind::HeaderCell, "v")->rect.width(), 40);
    // A number too wide for the width chosen stays on one line, whole in its tooltip.
    const DisplayBox* cut = g.first(BoxKind::ValueCell, "[2,\"v\"]");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->rect.height(), GridMetrics::kRowHeight);
    EXPECT_EQ(cut->tooltip, "20");
}

// A window resize places the measured layout again without building it; dragging a column grip
// measures only that table and the blocks and grids around it, never the other table.
TEST(GridView, AResizePlacesAgainAndAGripDragMeasuresOnlyItsTable)
{
    // Two tables, t and u, and a scalar s. The long text in u wraps once its column is narrowed.
    Grid g(R"({"t":[{"a":"x","b":2},{"a":"y"}],"u":[{"c":"some longer words to wrap","d":1},{"c":"z"}],"s":"v"})");
    g.view.show();
    // Events are processed so that the layout after show() is done before the counts are taken.
    QApplication::processEvents();
    const std::uint64_t builds = g.view.buildCount();
    const std::uint64_t measured = g.view.measuredNodes();
    // root block, root grid, blocks t and u, tables t and u
    EXPECT_EQ(measured, 6u);
    const std::uint64_t places = g.view.placeCount();
    // The wider window is expected to cost one placement and no new build or measurement.
    g.view.resize(1500, 800);
    QApplication::processEvents();
    EXPECT_EQ(g.view.buildCount(), builds);
    EXPECT_EQ(g.view.placeCount(), places + 1);
    EXPECT_EQ(g.view.measuredNodes(), measured);
    // The root block stretches to the new viewport width, and the value cell of s ends on the last
    // pixel column.
    EXPECT_EQ(g.first(BoxKind::Block, "[]")->rect.width(), g.view.viewport()->width()); // stretched to the new width
    EXPECT_EQ(g.first(BoxKind::ValueCell, R"(["s"])")->rect.right(), g.view.viewport()->width() - 1);

    const DisplayBox* grip = nullptr;
    for (const DisplayBox* b : g.boxes(BoxKind::ResizeGrip))
        if (g.list().tables()[std::size_t(b->table)].columns[std::size_t(b->column)] == "c")
            grip = b;
    ASSERT_NE(grip, nullptr);
    const QPoint start = grip->rect.center();
    // The width store is keyed by table: column c belongs to u.
    const int before = g.tab.widths[g.id(R"(["u"])")]["c"];
    QTest::mousePress(g.view.viewport(), Qt::LeftButton, {}, start);
    // Dragging left by before - 60 leaves c at 60 pixels, since the drag moves the width one pixel
    // per pixel.
    QTest::mouseMove(g.view.viewport(), start - QPoint(before - 60, 0));
    QTest::mouseRelease(g.view.viewport(), Qt::LeftButton, {}, start - QPoint(before - 60, 0));
    EXPECT_EQ(g.view.buildCount(), builds);
    // table u, block u, the root grid and the root block; table t and block t are left alone
    EXPECT_EQ(g.view.measuredNodes(), measured + 4);
    EXPECT_EQ(g.find(BoxKind::HeaderCell, "c")->rect.width(), 60);
    // The narrower column wraps its text onto more lines.
    const DisplayBox* wrapped = g.first(BoxKind::ValueCell, R"(["u",0,"c"])");
    ASSERT_NE(wrapped, nullptr);
    EXPECT_GT(wrapped->rect.height(), GridMetrics::kRowHeight);
    // The same layout as a build from scratch.
    std::vector<QRect> placed;
    for (const DisplayBox& b : g.list().boxes())
        placed.push_back(b.rect);
    g.view.render();
    std::vector<QRect> built;
    for (const DisplayBox& b : g.list().boxes())
        built.push_back(b.rect);
    EXPECT_EQ(placed, built);

    // After an edit the measured layout holds an old value: a resize builds instead.
    ASSERT_FALSE(g.store.setValueAt({PathSegment::ofKey("s")}, Scalar::fromString("edited")).has_value());
    const std::uint64_t rebuilt = g.view.buildCount();
    g.view.resize(1300, 800);
    QApplication::processEvents();
    // The measured layout still holds the old text of s, so the resize rebuilds, once, and draws
    // "edited".
    EXPECT_EQ(g.view.buildCount(), rebuilt + 1);
    EXPECT_EQ(g.first(BoxKind::ValueCell, R"(["s"])")->text, QStringLiteral("edited"));
}

TEST(GridView, ColumnsWidenForNestedBlocksDeepestFirst)
{
    // Only row 0 holds an object under o; row 1 holds a number there.
    Grid g(R"([{"o":{"wide":[{"a":"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx","b":1},{"a":"y","b":2}]}},{"o":1}])");
    g.tab.view.expanded.insert(g.id(R"([0,"o"])"));
    g.tab.view.expanded.insert(g.id(R"([0,"o","wide"])"));
    g.view.render();
    int inner = g.tab.widths[g.id(R"([0,"o","wide"])")]["a"];
    // The inner column of 50 characters is held at 360, as in the width test above.
    EXPECT_EQ(inner, 360);
    int outer = g.tab.widths[g.id("[]")]["o"];
    const DisplayBox* block = g.first(BoxKind::Block, R"([0,"o"])");
    ASSERT_NE(block, nullptr);
    // The outer column must fit the inner table plus the head, the minimum key width and 52 more
    // pixels.
    EXPECT_GE(outer, inner + 52 + GridMetrics::kHeadWidth + GridMetrics::kMinKeyWidth);
    // The nested block stays inside its column's right edge.
    EXPECT_LE(block->rect.right(), g.find(BoxKind::HeaderCell, "o")->rect.right());
}

TEST(GridView, ExpandAllAsksAboveTheThresholdAndCancelChangesNothing)
{
    // 100001 objects with two values each make 200,002 values, above the threshold for asking
    // first.
    Grid g(rowsJson(100001)); // 200,002 values below the root
    NodeBitSet before = g.tab.view.expanded;
    QString asked;
    std::function<void()> proceed;
    // The hook stores the wording and the continuation; nothing happens until the continuation is
    // called.
    g.view.hooks.ask = [&](const QString& title, const QString& text, const QString& button, std::function<void()> go) {
        asked = title + "|" + text + "|" + button;
        proceed = std::move(go);
    };
    g.view.expandAll();
    EXPECT_EQ(asked, QStringLiteral("Expand all?|This will create more than 200,000 rows and may be slow.|Expand anyway"));
    EXPECT_EQ(g.tab.view.expanded, before); // nothing before the answer, nothing on a cancel
    ASSERT_TRUE(proceed);
    proceed(); // the confirmation
    // All containers open: the root and the 100001 objects, 100002 in all.
    EXPECT_EQ(g.tab.view.expanded.size(), 100002u);
}

TEST(GridView, AnAnswerArrivingAfterTheViewWentDoesNothing)
{
    std::function<void()> proceed;
    {
        Grid g(rowsJson(100001));
        // The continuation is copied out so it can outlive the grid.
        g.view.hooks.ask = [&](const QString&, const QString&, const QString&, std::function<void()> go) { proceed = go; };
        g.view.expandAll();
    }
    ASSERT_TRUE(proceed);
    proceed(); // the view, its store and its state are gone
}

TEST(GridView, ExpandAllLeavesTheChunkNoticeAndCollapseAllReturnsToOpening)
{
    Grid g(rowsJson(2500));
    NodeBitSet opening = g.tab.view.expanded;
    int refreshed = 0;
    // Counts the requests to refresh the command states.
    g.view.hooks.refreshCommands = [&] { ++refreshed; };
    g.view.expandAll();
    // The chunks are not expanded by expandAll: 2500 rows give 3 closed chunks, and the notice
    // names them.
    EXPECT_EQ(g.status.info, "Expanded all containers. 3 chunks remain collapsed to keep rendering responsive.");
    // The root and the 2500 objects.
    EXPECT_EQ(g.tab.view.expanded.size(), 2501u);
    // Opening a chunk by hand clears the notice.
    g.click(g.find(BoxKind::ChunkRow, "[0 \u2026 999]"));
    EXPECT_TRUE(g.status.info.empty());
    g.view.collapseAll();
    // Collapse all returns to the expansion the fixture opened with, with no open chunks.
    EXPECT_EQ(g.tab.view.expanded, opening);
    EXPECT_TRUE(g.tab.view.expandedChunks.empty());
    // The three changes made here each lead to a refresh.
    EXPECT_GE(refreshed, 3);
}

TEST(GridView, ShowMatchOpensTheChunkAndCentresTheRow)
{
    Grid g(rowsJson(3000));
    g.view.show();
    ViewMarks marks; // the current match comes with the marks; showing reveals and centres it
    // The current match is set through the marks before showMatch reveals it.
    marks.currentMatch = g.id("[1499]");
    g.view.setMarks(marks);
    g.view.showMatch({PathSegment::ofIndex(1499)});
    // Item 1499 lies in the chunk starting at 1000, keyed "[]#1000", which is opened.
    EXPECT_EQ(chunkKeysOf(g.store, g.tab.view.expandedChunks), KeySet{"[]#1000"});
    std::optional<QRect> row = g.view.locateCell("[1499]");
    ASSERT_TRUE(row.has_value());
    // The viewport's centre in content coordinates: scroll value plus half the height.
    int centre = g.view.verticalScrollBar()->value() + g.view.viewport()->height() / 2;
    EXPECT_NEAR(row->center().y(), centre, 2);
    const DisplayBox* box = g.first(BoxKind::TableRow, "[1499]");
    EXPECT_TRUE(g.view.marksOf(*box) & MarkCurrent);
}

TEST(GridView, MarksComeFromMatchesFilterAndDiagnostics)
{
    Grid g(R"({"a":{"b":1,"c":2},"d":"x"})");
    ViewMarks marks;
    // Matching a.b also lets the filter keep its ancestors, while a.c and d are hidden.
    marks.matches = matchSetFromKeys(g.store, {R"(["a","b"])"});
    g.tab.view.filter = filterOf(marks.matches, false);
    // Two problems sit on a.b; the last list names the root and a as the nodes holding them below.
    marks.problems = test_keys::problemsAt(g.store, {{R"(["a","b"])", "must be a string"}, {R"(["a","b"])", "must be > 1"}},
                                           {"[]", R"(["a"])"});
    g.view.setMarks(marks);
    g.view.render();
    const DisplayBox* b = g.first(BoxKind::ValueCell, R"(["a","b"])");
    ASSERT_NE(b, nullptr);
    // One cell can carry both the match mark and the invalid mark.
    EXPECT_EQ(g.view.marksOf(*b) & (MarkHit | MarkInvalid), MarkHit | MarkInvalid);
    // The problem messages are joined by a newline, in the order given.
    EXPECT_EQ(g.view.tooltipOf(*b), QStringLiteral("must be a string\nmust be > 1"));
    EXPECT_EQ(g.first(BoxKind::ValueCell, R"(["a","c"])"), nullptr); // hidden by the text filter
    EXPECT_EQ(g.first(BoxKind::ValueCell, R"(["d"])"), nullptr);
    // a is shown only as the path to a match, so its headline is dimmed.
    EXPECT_TRUE(g.first(BoxKind::Headline, R"(["a"])")->marks & MarkDim);
    EXPECT_TRUE(g.view.marksOf(*g.first(BoxKind::Block, R"(["a"])")) & MarkInvalidAncestor);
    g.click(g.first(BoxKind::Twist, R"(["a"])")); // held open by the filter
    EXPECT_NE(g.first(BoxKind::Block, R"(["a"])"), nullptr);
}

TEST(GridView, NoMatchesShowAnEmptyRootBlockOrAHeaderOnlyTable)
{
    Grid obj(R"({"a":1})");
    // A filter with no matches leaves an empty root block with no members.
    obj.tab.view.filter = test_keys::filterAt(obj.store, {}, false);
    obj.view.render();
    EXPECT_NE(obj.first(BoxKind::Block, "[]"), nullptr);
    EXPECT_TRUE(obj.boxes(BoxKind::KeyCell).empty());

    Grid table(rowsJson(3));
    table.tab.view.filter = test_keys::filterAt(table.store, {}, false);
    table.tab.view.expanded.insert(table.id("[]")); // a filter without matches has no ancestors
    table.view.render();
    // Both columns, id and v, keep their headers even with no rows.
    EXPECT_EQ(table.boxes(BoxKind::HeaderCell).size(), 2u);
    EXPECT_TRUE(table.boxes(BoxKind::TableRow).empty());
}

TEST(GridView, TableToggleSwitchesTheAutoTable)
{
    Grid one(R"({"list":[{"a":1}]})");
    // A list holding a single object gets a toggle that starts off, so no table is drawn.
    const DisplayBox* toggle = one.first(BoxKind::TableToggle, R"(["list"])");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->tooltip, QStringLiteral("Display as table"));
    EXPECT_FALSE(toggle->flags & FlagOn);
    EXPECT_TRUE(one.boxes(BoxKind::Table).empty());
    one.click(toggle);
    EXPECT_EQ(one.boxes(BoxKind::Table).size(), 1u);
    EXPECT_TRUE(one.first(BoxKind::TableToggle, R"(["list"])")->flags & FlagOn);

    Grid mixed(R"({"list":[{"a":1},null],"nums":[1,2]})");
    // A list that mixes an object with null, and a list of numbers, get no toggle.
    EXPECT_EQ(mixed.first(BoxKind::TableToggle), nullptr);
    // Structure icons are drawn for the root, list, its object and nums.
    EXPECT_EQ(mixed.boxes(BoxKind::StructureIcon).size(), 4u); // root, list, its object, nums
}

TEST(GridView, HeadClickCollapsesAndHooksReceiveTheirTargets)
{
    Grid g(R"({"t":[{"a":1},{"b":{"x":1}}]})");
    std::optional<ViewMenuTarget> menu;
    g.view.hooks.contextMenu = [&](const ViewMenuTarget& t, const QPoint&) { menu = t; };
    // A right-click on a header targets the table, not a cell.
    g.view.rightClickAt(g.find(BoxKind::HeaderCell, "a")->rect.center(), {});
    ASSERT_TRUE(menu.has_value());
    EXPECT_EQ(pathKey(menu->path), R"(["t"])");
    EXPECT_EQ(menu->table, g.id(R"(["t"])"));
    // An absent cell has no value of its own, so the menu targets the table too.
    g.view.rightClickAt(g.first(BoxKind::AbsentCell)->rect.center(), {});
    EXPECT_EQ(pathKey(menu->path), R"(["t"])");
    // A value cell targets its own path.
    g.view.rightClickAt(g.first(BoxKind::ValueCell, R"(["t",0,"a"])")->rect.center(), {});
    EXPECT_EQ(pathKey(menu->path), R"(["t",0,"a"])");

    std::string column;
    g.view.hooks.columnMenu = [&](NodeId table, const std::string& col, const QRect&) {
        column = (table == g.id(R"(["t"])") ? "t:" : "?:") + col;
    };
    const DisplayBox* button = nullptr;
    // Column 1 is b, since the columns are a then b.
    for (const DisplayBox* b : g.boxes(BoxKind::ColumnMenuButton))
        if (b->column == 1)
            button = b;
    g.click(button);
    EXPECT_EQ(column, "t:b");
    // A click on the column menu button must not sort.
    EXPECT_FALSE(g.tab.view.sort.contains(g.id(R"(["t"])")));

    g.click(g.first(BoxKind::ValueCell, R"(["t",0,"a"])"));
    // The status path uses dotted keys and bracketed indices: "t[0].a".
    EXPECT_EQ(g.status.path, "t[0].a");
    // A click on t's head collapses it into a preview cell.
    g.click(g.first(BoxKind::Head, R"(["t"])"));
    EXPECT_FALSE(g.tab.view.expanded.contains(g.id(R"(["t"])")));
    EXPECT_NE(g.first(BoxKind::PreviewCell, R"(["t"])"), nullptr);
}

TEST(GridView, CollapseChildrenAndExpandAllChildren)
{
    Grid g(R"({"a":{"b":{"c":{"d":1}}},"e":[1]})");
    // collapseChildren keeps a itself open and closes what lies below it.
    g.view.collapseChildren({PathSegment::ofKey("a")});
    EXPECT_TRUE(g.tab.view.expanded.contains(g.id(R"(["a"])")));
    EXPECT_FALSE(g.tab.view.expanded.contains(g.id(R"(["a","b"])")));
    // expandChildren opens every container below a, down to c.
    g.view.expandChildren({PathSegment::ofKey("a")});
    EXPECT_TRUE(g.tab.view.expanded.contains(g.id(R"(["a","b","c"])")));
}

TEST(GridView, PaintsOnlyTheViewportOfALargeDocument)
{
    Grid g(rowsJson(5000));
    // Opens each of the five chunks, starting at 0, 1000, 2000, 3000 and 4000.
    for (int start = 0; start < 5000; start += 1000)
        g.tab.view.expandedChunks.insert(g.store.root(), start);
    g.view.render();
    g.view.verticalScrollBar()->setValue(g.view.verticalScrollBar()->maximum() / 2);
    // The visible area in content coordinates at the middle of the document.
    QRect area(QPoint(0, g.view.verticalScrollBar()->value()), g.view.viewport()->size());
    // boxesIn returns only boxes overlapping the area: far fewer than the whole document.
    std::vector<std::uint32_t> shown = g.list().boxesIn(area);
    EXPECT_GT(shown.size(), 10u);
    EXPECT_LT(shown.size(), 400u);
    QImage image = g.view.grab().toImage();
    EXPECT_FALSE(image.isNull());
}


TEST(GridView, TableCellsDrawEveryLineTheirRowWasSizedFor)
{
    // Short texts that fit on one line still break at their line breaks.
    Grid g(R"([{"n":"ab\ncd","id":1},{"n":"ab cd","id":2}])");
    // The text with a newline takes more height than the same length on one line.
    const DisplayBox* broken = g.find(BoxKind::ValueCell, QStringLiteral("ab\ncd"));
    const DisplayBox* plain = g.find(BoxKind::ValueCell, QStringLiteral("ab cd"));
    ASSERT_NE(broken, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_GT(broken->rect.height(), plain->rect.height());

    QImage image = g.view.viewport()->grab().toImage();
    auto inkBelow = [&](const DisplayBox* cell) {
        // Pixels unlike the cell's own background in its lower half, right of the kind chip.
        QRect lower(cell->rect.left() + GridMetrics::kChipWidth + 8, cell->rect.center().y() + 2,
                    cell->rect.width() - GridMetrics::kChipWidth - 12, cell->rect.bottom() - cell->rect.center().y() - 3);
        // The background is sampled at the cell's bottom-right corner, where no text is drawn.
        QRgb background = image.pixel(cell->rect.right() - 2, cell->rect.bottom() - 2);
        int ink = 0;
        for (int y = lower.top(); y <= lower.bottom(); ++y)
            for (int x = lower.left(); x <= lower.right(); ++x)
                ink += image.pixel(x, y) != background;
        return ink;
    };
    // The second line of "ab\ncd" leaves ink in the lower half of the cell.
    EXPECT_GT(inkBelow(broken), 10);
}

TEST(GridView, RendersAVeryDeepDocumentWithoutRecursion)
{
    const int depth = 100000;
    // 100000 nested empty arrays, deeper than a recursive builder's stack could go.
    std::string json(depth, '[');
    json += std::string(depth, ']');
    Grid g(json);
    // The expansion stops at 5000 levels, each drawn as a block.
    EXPECT_EQ(g.tab.view.expanded.size(), 5000u);
    EXPECT_EQ(g.boxes(BoxKind::Block).size(), 5000u);
    // The first level left closed shows as a preview.
    EXPECT_NE(g.first(BoxKind::PreviewCell), nullptr); // the first level left collapsed
    QImage image = g.view.grab().toImage();
    EXPECT_FALSE(image.isNull());
}


TEST(GridView, HoveringAHeaderShowsItsProfileUntilTheNextRender)
{
    Grid g(R"({"t":[{"a":1,"b":2},{"a":3}]})");
    g.view.show();
    std::string shown;
    int hidden = 0;
    g.view.hooks.showProfile = [&](NodeId table, const std::string& column, const QRect&) {
        shown = (table == g.id(R"(["t"])") ? "t:" : "?:") + column;
    };
    g.view.hooks.hideProfile = [&] { ++hidden; };
    // Hovering the header b asks for the profile of t's column b.
    QTest::mouseMove(g.view.viewport(), g.find(BoxKind::HeaderCell, "b")->rect.center());
    EXPECT_EQ(shown, "t:b");
    QTest::mouseMove(g.view.viewport(), g.find(BoxKind::HeaderCell, "b")->rect.center() + QPoint(1, 0));
    // A move within the same header shows nothing new and hides nothing.
    EXPECT_EQ(hidden, 0); // the same header stays profiled
    g.view.render();
    // A render hides the profile.
    EXPECT_EQ(hidden, 1);
    g.tab.view.flipped.insert(g.id(R"(["t"])"));
    g.view.render();
    shown.clear();
    // Once flipped, the headers name items, such as "{ } 2", and hovering one shows no profile.
    QTest::mouseMove(g.view.viewport(), g.find(BoxKind::HeaderCell, "{ } 2")->rect.center());
    EXPECT_TRUE(shown.empty()); // flipped tables have no profiling
}


QString units(std::u16string_view text)
{
    // The QString is built from the UTF-16 units as they are, so lone surrogates are kept
    // unchanged.
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

TEST(GridView, LoneSurrogatesSurviveIntoTheDrawnTexts)
{
    // The JSON escapes put a lone high surrogate in a key, a lone low surrogate in a value, and a
    // valid pair in a column name.
    Grid g(R"({"k\ud800":"a\udc00b","t":[{"x\ud83d\ude00":1},{"x\ud83d\ude00":2}]})");
    const DisplayBox* key = g.first(BoxKind::KeyCell);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->text, units(u"k\xD800"));
    const DisplayBox* value = g.first(BoxKind::ValueCell);
    EXPECT_EQ(value->text, units(u"a\xDC00" u"b"));
    // The escaped pair becomes a single code point in the header.
    EXPECT_EQ(g.boxes(BoxKind::HeaderCell).front()->text, units(u"x\U0001F600"));
    EXPECT_FALSE(g.view.grab().toImage().isNull());
}

} // namespace
} // namespace zendrel


namespace zendrel {
namespace {

TEST(QtTextLocale, SortsManyTextsWithKeysInTheOrderOfItsComparison)
{
    QtTextLocale locale(QLocale(QLocale::French, QLocale::France));
    // Texts that differ by accents and case, to exercise the base comparison and the tie-break.
    const std::vector<std::string> owned{"\u00e9t\u00e9", "Ete", "zeta", "apple", "\u00c9TE", "Apple", "b", "\u00e0 la"};
    std::vector<std::string_view> texts(owned.begin(), owned.end());
    std::vector<std::uint32_t> keyed{0, 1, 2, 3, 4, 5, 6, 7}, compared = keyed;
    // When the base comparison finds two texts equal, they are ordered by their bytes.
    auto tie = [&texts](std::uint32_t a, std::uint32_t b) { return texts[a] < texts[b]; };
    // sortByBase sorts the indices using keys; its order must equal a plain sort with compareBase
    // and the same tie-break.
    locale.sortByBase(texts, keyed, tie);
    std::sort(compared.begin(), compared.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int c = locale.compareBase(texts[a], texts[b]);
        return c != 0 ? c < 0 : tie(a, b);
    });
    EXPECT_EQ(keyed, compared);
}

TEST(QtTextLocale, GroupsDigitsAndComparesBaseLetters)
{
    QtTextLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    QtTextLocale german(QLocale(QLocale::German, QLocale::Germany));
    // Grouping follows the locale: a comma in English, a dot in German, and none below 1,000.
    EXPECT_EQ(english.groupDigits(2500), "2,500");
    EXPECT_EQ(german.groupDigits(200000), "200.000");
    EXPECT_EQ(english.groupDigits(999), "999");
    EXPECT_EQ(english.compareBase("\xC3\xA9t\xC3\xA9", "ETE"), 0); // accents and case are ignored
    EXPECT_LT(english.compareBase("apple", "Banana"), 0);
    EXPECT_EQ(english.toLower("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(english.toLower("A\xED\xA0\x80"), "a\xED\xA0\x80"); // a lone surrogate survives
}

} // namespace
} // namespace zendrel

namespace zendrel {
namespace {

// Pixels in `area` of `image` unlike `background`.
int inkIn(const QImage& image, const QRect& area, QRgb background)
{
    // The area is clamped to the image, so a rectangle reaching past an edge is counted only where
    // it overlaps.
    int ink = 0;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            ink += image.pixel(x, y) != background;
    return ink;
}

const DisplayBox* valueCell(const Grid& g, const std::string& key)
{
    return g.first(BoxKind::ValueCell, key);
}

TEST(GridView, TooltipsFollowTheViewPalette)
{
    // Each palette is checked on a fresh grid.
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Grid g(rowsJson(3));
        g.view.setDark(dark);
        g.view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&g.view));
        const DisplayBox* flip = g.first(BoxKind::FlipControl);
        ASSERT_NE(flip, nullptr);
        // Subtracts the scroll offsets to turn content coordinates into viewport coordinates for
        // the help event.
        const QPoint at = flip->rect.center() - QPoint(g.view.horizontalScrollBar()->value(), g.view.verticalScrollBar()->value());
        QHelpEvent help(QEvent::ToolTip, at, g.view.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(g.view.viewport(), &help);
        QWidget* tip = nullptr;
        // Qt's tooltip widget is found by its class name among the visible top-level widgets.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible())
                tip = w;
        ASSERT_NE(tip, nullptr);
        const QImage image = tip->grab().toImage();
        const ViewPalette& palette = dark ? ViewPalette::dark() : ViewPalette::light();
        // A pixel near the tip's top edge must have the palette's header background.
        EXPECT_EQ(image.pixelColor(image.width() / 2, 2).name(), palette.headerBackground.name());
        QToolTip::hideText();
        // Flushes deferred deletes so the next round finds only its own tooltip.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(GridView, CollapseAllGoesBackToTheTop)
{
    std::string json = "{";
    // 300 objects of 20 members each make a document far taller than the view.
    for (int i = 0; i < 300; ++i) {
        json += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":{";
        for (int m = 0; m < 20; ++m)
            json += (m ? ",\"m" : "\"m") + std::to_string(m) + "\":" + std::to_string(m);
        json += "}";
    }
    Grid g(json + "}");
    g.view.resize(900, 500);
    g.view.show();
    g.view.expandAll();
    QScrollBar* bar = g.view.verticalScrollBar();
    bar->setValue(bar->maximum());
    // Makes sure the view had scrolled well down before the collapse.
    ASSERT_GT(bar->value(), 1000);
    g.view.collapseAll();
    EXPECT_EQ(bar->value(), 0);
    // What shows is the start of the document: the root block's headline at the top.
    const QRect visible(QPoint(g.view.horizontalScrollBar()->value(), bar->value()), g.view.viewport()->size());
    bool rootHeadline = false;
    for (std::uint32_t i : g.list().boxesIn(visible)) {
        const DisplayBox& box = g.list().boxes()[i];
        // The root's headline must sit exactly at the top of the visible area.
        rootHeadline |= box.kind == BoxKind::Headline && g.list().keyOf(box) == "[]" && box.rect.top() == visible.top();
    }
    EXPECT_TRUE(rootHeadline);
}

TEST(GridView, ANumberIsNeverBrokenOverLines)
{
    // The first 50 rows size the column for one digit; rows past 10,000 hold ten.
    std::string json = "[";
    // Items up to 10000 hold one digit; items 10001 to 11999 hold a ten-digit number.
    for (int i = 0; i < 12000; ++i)
        json += (i ? ",{\"v\":" : "{\"v\":") + (i > 10000 ? std::string("2340102340") : std::to_string(i % 10)) + "}";
    Grid g(json + "]");
    g.view.show();
    const int before = g.tab.widths[g.id("[]")]["v"];
    // Chunk 10000 to 10999 contains item 10500, which holds the ten-digit value.
    g.click(g.find(BoxKind::ChunkRow, QStringLiteral("[10,000 \u2026 10,999]")));
    const DisplayBox* cell = valueCell(g, "[10500,\"v\"]");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text, "2340102340");
    EXPECT_EQ(cell->rect.height(), GridMetrics::kRowHeight); // one line
    EXPECT_GT(g.tab.widths[g.id("[]")]["v"], before);                // the column grew to hold it
    const QFontMetrics mono(GridMetrics::standard().monoFont);
    // The whole number fits the cell's text width on a single line.
    EXPECT_LE(mono.horizontalAdvance(cell->text), GridMetrics::cellTextWidth(cell->rect.width()));
    EXPECT_TRUE(cell->tooltip.isEmpty());

    // In a flipped table the instance columns keep their width: the number is cut, whole in its tooltip.
    Grid flipped(R"([{"v":-1.2345678901234e-300},{"v":1}])");
    flipped.click(flipped.first(BoxKind::FlipControl));
    const DisplayBox* longNumber = valueCell(flipped, "[0,\"v\"]");
    ASSERT_NE(longNumber, nullptr);
    EXPECT_EQ(longNumber->rect.height(), GridMetrics::kRowHeight);
    EXPECT_EQ(longNumber->tooltip, "-1.2345678901234e-300");
}

TEST(GridView, WideCharactersAreMeasuredWithTheRealFont)
{
    // Forty CJK characters: each is about twice as wide as the monospace advance.
    QString wide;
    for (int i = 0; i < 40; ++i)
        wide += QChar(0x6F22 + (i % 7));
    const std::string json = "[{\"t\":\"" + wide.toStdString() + "\",\"id\":1},{\"t\":\"x\",\"id\":2}]";
    Grid g(json);
    g.view.show();
    const DisplayBox* cell = valueCell(g, "[0,\"t\"]");
    ASSERT_NE(cell, nullptr);
    // A reference layout with the real font at the cell's text width.
    const QFont mono = GridMetrics::standard().monoFont;
    const int width = GridMetrics::cellTextWidth(cell->rect.width());
    QTextLayout reference(wide, mono);
    reference.beginLayout();
    qreal height = 0;
    int lines = 0;
    for (QTextLine line = reference.createLine(); line.isValid(); line = reference.createLine()) {
        line.setLineWidth(width);
        height += line.height();
        ++lines;
    }
    reference.endLayout();
    ASSERT_GE(lines, 2) << "the text must need more than one line for this test";
    // The cell must cover the reference lines plus 3 pixels of padding.
    EXPECT_GE(cell->rect.height(), int(height) + 3);
    EXPECT_TRUE(cell->tooltip.isEmpty()); // nothing is cut

    // Ink in the band of the last line: it is drawn, not clipped away.
    const QImage image = g.view.viewport()->grab().toImage();
    const QRgb background = image.pixel(cell->rect.right() - 2, cell->rect.bottom() - 2);
    // The last line starts at the top padding plus the total height minus one line.
    const int lastLineTop = cell->rect.top() + 3 + int(height) - QFontMetrics(mono).height();
    const QRect lastLine(cell->rect.left() + GridMetrics::kChipWidth + 10, lastLineTop + 2, width - 10,
                         QFontMetrics(mono).height() - 4);
    EXPECT_GT(inkIn(image, lastLine, background), 10);
}

TEST(GridView, TextWrapsAtWordsBeforeInsideThem)
{
    // "ab" then a word that cannot share the first line: breaking anywhere would put "cdef…" there.
    Grid g(R"([{"t":"ab cdefghijklmnop","id":1},{"t":"x","id":2}])");
    const int advance = GridMetrics::standard().monoAdvance;
    // Twelve advances hold "ab " but not the 14-letter word, so the word must move to the next
    // line.
    g.tab.widths[g.id("[]")]["t"] = GridMetrics::cellWidthFor(12 * advance);
    g.view.render();
    g.view.show();
    const DisplayBox* cell = valueCell(g, "[0,\"t\"]");
    ASSERT_NE(cell, nullptr);
    ASSERT_GT(cell->rect.height(), GridMetrics::kRowHeight);
    const QImage image = g.view.viewport()->grab().toImage();
    const QRgb background = image.pixel(cell->rect.right() - 2, cell->rect.bottom() - 2);
    const int textLeft = cell->rect.left() + GridMetrics::kPad + GridMetrics::kChipWidth + 5;
    const int lineHeight = QFontMetrics(GridMetrics::standard().monoFont).height();
    // First line: "ab" and nothing after it; second line: the long word from its start.
    const QRect firstLineRest(textLeft + 4 * advance, cell->rect.top() + 4, 7 * advance, lineHeight - 2);
    EXPECT_EQ(inkIn(image, firstLineRest, background), 0);
    const QRect secondLineStart(textLeft, cell->rect.top() + 4 + lineHeight, 3 * advance, lineHeight - 2);
    EXPECT_GT(inkIn(image, secondLineStart, background), 5);
}

TEST(GridView, TextPastTheLineCapEndsInAnEllipsisAndShowsWholeInItsTooltip)
{
    std::string longText;
    // 150 words exceed the cell's line cap but fit within what a tooltip shows.
    for (int i = 0; i < 150; ++i) // more than a cell keeps, less than a tooltip shows
        longText += "word" + std::to_string(i) + " ";
    Grid g("[{\"t\":\"" + longText + "\",\"id\":1},{\"t\":\"x\",\"id\":2}]");
    const DisplayBox* cell = valueCell(g, "[0,\"t\"]");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->tooltip, QString::fromStdString(longText));
    // A short text that fits has no tooltip.
    EXPECT_TRUE(valueCell(g, "[1,\"t\"]")->tooltip.isEmpty());
    // The drawn lines stop at the cap, the last one ending in "…".
    CellText laid(cell->text, GridMetrics::standard().monoFont, GridMetrics::cellTextWidth(cell->rect.width()),
                  GridMetrics::kMaxCellLines);
    EXPECT_TRUE(laid.cut());
    EXPECT_LE(laid.height() + 5, cell->rect.height());
}

TEST(GridView, NumbersTheFileWroteOtherwiseCarryAMarkAndTheFilesText)
{
    // A 20-digit integer too large for a double, 1e400, which overflows, 0.30000000000000004,
    // which reads back exactly, and 7.
    Grid g(R"([{"id":12345678901234567890,"n":1},{"id":1e400,"n":2},{"id":0.30000000000000004,"n":3},{"id":7,"n":4}])");
    g.view.show();
    struct Case { const char* key; const char* shown; const char* file; };
    const Case cases[] = {
        {"[0,\"id\"]", "12345678901234567000", "12345678901234567890"},
        {"[1,\"id\"]", "Infinity", "1e400"},
        {"[2,\"id\"]", "0.30000000000000004", nullptr},
        {"[3,\"id\"]", "7", nullptr},
    };
    const QImage image = g.view.viewport()->grab().toImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const DisplayBox* cell = valueCell(g, c.key);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text, c.shown);
        // Only numbers whose shown text differs from the file's text get the inexact flag and a
        // tooltip.
        EXPECT_EQ(bool(cell->flags & FlagInexact), c.file != nullptr);
        EXPECT_EQ(cell->tooltip, c.file ? QStringLiteral("In the file: %1").arg(c.file) : QString());
        // The mark: the cell's top right corner in the number colour.
        const QColor corner = image.pixelColor(cell->rect.right() - 1, cell->rect.top() + 1);
        // The top-right corner is in the number colour exactly where the flag is set.
        EXPECT_EQ(corner == ViewPalette::light().numberChip, c.file != nullptr) << corner.name().toStdString();
    }
    // A click puts the file's text beside the path in the status bar.
    g.view.clickAt(valueCell(g, "[0,\"id\"]")->rect.center());
    // The file's text is added after the path only for inexact numbers.
    EXPECT_EQ(g.status.path, "[0].id \u2014 in the file: 12345678901234567890");
    g.view.clickAt(valueCell(g, "[3,\"id\"]")->rect.center());
    EXPECT_EQ(g.status.path, "[3].id");
}

} // namespace
} // namespace zendrel
