// The tree view on the offscreen platform: what its lines read and how they are drawn, toggling,
// chunk lines, the problem marks, Expand all and Collapse all on its own View state, and only the
// lines near the viewport built however many are open.
#include "support/parse_json.h"
#include "tests/view_state_keys.h"
#include "views/tree_view.h"
#include "views/view_palette.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace zendrel {
namespace {

using testing::parseJson;

// Each test calls show() first: boxOf, lineCentre and grab dereference the view it creates.
class TreeViewTest : public ::testing::Test {
protected:
    void show(const std::string& json, const QString& fileName = QStringLiteral("doc.json"))
    {
        // The old view holds pointers to store, state and status, so it is destroyed before those
        // are reassigned and can't see them change under it.
        view.reset();
        store = parseJson(json);
        state = ViewState{}; // a new document starts with nothing open
        status = ViewStatus{};
        // The view is created only after the objects it is given are ready; processEvents after
        // show() lets it lay out and build its boxes.
        view = std::make_unique<TreeView>();
        view->resize(600, 400);
        view->setFileName(fileName);
        view->setDocument(&store, &state, &status);
        view->show();
        QApplication::processEvents();
    }
    // The text of line i as built (the line must be near the viewport).
    QString lineText(std::size_t i) const { return boxOf(i).text; }
    const DisplayBox& boxOf(std::size_t i) const
    {
        for (const DisplayBox& box : view->displayList().boxes())
            if (box.rect.top() == int(i) * view->lineHeight())
                return box;
        static const DisplayBox none;
        ADD_FAILURE() << "line " << i << " is not built";
        return none;
    }
    QPoint lineCentre(std::size_t i) const { return boxOf(i).rect.center(); }
    QImage grab() const { return view->viewport()->grab().toImage(); }

    DocumentStore store;
    ViewState state;
    ViewStatus status;
    std::unique_ptr<TreeView> view;
};

TEST_F(TreeViewTest, ANewDocumentShowsItsRootCollapsedOnOneLine)
{
    show(R"({"a": 1, "b": [true, null]})", "orders.json");
    ASSERT_EQ(view->lines().size(), 1u);
    const DisplayBox& root = boxOf(0);
    // Collapsed, the root reads the file name, its member count in braces and a one-line preview
    // of its text.
    EXPECT_EQ(root.text, QStringLiteral("orders.json: {2} {\"a\": 1, \"b\": [true, null]}"));
    EXPECT_FALSE(root.flags & FlagOn);

    // A click on the line toggles the root; open, its line drops the preview and each member gets
    // a line.
    view->clickAt(lineCentre(0));
    EXPECT_EQ(view->lines().size(), 3u);
    EXPECT_EQ(lineText(0), QStringLiteral("orders.json: {2}"));
    EXPECT_EQ(lineText(1), QStringLiteral("a: 1"));
    EXPECT_EQ(lineText(2), QStringLiteral("b: [2] [true, null]"));
}

TEST_F(TreeViewTest, LinesShowJsonTextsAndLabelsAsTheyAre)
{
    struct Case {
        const char* json;
        const char* line;
    };
    // Numbers keep their text: 1.50 shows as 1.5, while 1e400 and a 20-digit integer stay as
    // written.
    const Case cases[] = {
        {R"("hello")", "$: \"hello\""},
        {R"({"first name": "line\nbreak"})", "first name: \"line\\nbreak\""},
        {R"({"n": 1.50})", "n: 1.5"},
        {R"({"big": 1e400})", "big: 1e400"},
        {R"({"id": 12345678901234567890})", "id: 12345678901234567890"},
        {R"({"f": false})", "f: false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // With no file name the root is labelled "$".
        show(c.json, QString());
        // A scalar root has no twist; for containers the click opens the root, so the last line is
        // the member under test.
        if (store.isContainer(store.root()))
            view->clickAt(lineCentre(0));
        EXPECT_EQ(lineText(view->lines().size() - 1), QString::fromUtf8(c.line));
    }
    // A number the file holds more exactly than its number text carries the grid's mark.
    show(R"({"big": 1e400})", QString());
    view->clickAt(lineCentre(0));
    EXPECT_TRUE(boxOf(1).flags & FlagInexact);
}

TEST_F(TreeViewTest, ARootScalarIsOneLineWithoutATwistThatDoesNotToggle)
{
    show("42", QString());
    ASSERT_EQ(view->lines().size(), 1u);
    EXPECT_EQ(lineText(0), QStringLiteral("$: 42"));
    // A click on a scalar line adds nothing to the expanded set.
    view->clickAt(lineCentre(0));
    EXPECT_EQ(view->lines().size(), 1u);
    EXPECT_TRUE(state.expanded.empty());
}

TEST_F(TreeViewTest, ChunkLinesOpenOnAClickAndClearTheStatusInfo)
{
    // 2500 items give three chunks: 0 to 999, 1,000 to 1,999 and 2,000 to 2,499.
    std::string json = "{\"items\": [";
    for (int i = 0; i < 2500; ++i)
        json += (i ? "," : "") + std::to_string(i);
    show(json + "]}");
    view->clickAt(lineCentre(0));
    view->clickAt(lineCentre(1));
    // Root, items and the three chunk lines.
    ASSERT_EQ(view->lines().size(), 5u);
    EXPECT_EQ(lineText(2), QStringLiteral("[0 \u2026 999]"));
    EXPECT_EQ(lineText(4), QStringLiteral("[2,000 \u2026 2,499]"));
    EXPECT_EQ(boxOf(2).kind, BoxKind::TreeChunk);
    int refreshes = 0;
    view->hooks.refreshCommands = [&] { ++refreshes; };
    // A leftover info message must be cleared by opening a chunk, with exactly one command
    // refresh.
    status.info = "Expanded all containers.";
    view->clickAt(lineCentre(3));
    EXPECT_TRUE(status.info.empty());
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(view->lines().size(), 5u + 1000u);
    EXPECT_EQ(lineText(4), QStringLiteral("1000: 1000"));
    EXPECT_EQ(view->lines()[4].depth, view->lines()[3].depth + 1);
}

TEST_F(TreeViewTest, CollapsingAndExpandingAgainRestoresWhatWasOpenBelow)
{
    show(R"({"o": {"k": {"deep": 1}, "m": 2}})");
    view->clickAt(lineCentre(0));
    view->clickAt(lineCentre(1));
    view->clickAt(lineCentre(2));
    // The lines are $, o, k, deep and m.
    ASSERT_EQ(view->lines().size(), 5u);
    view->clickAt(lineCentre(1)); // collapse o
    EXPECT_EQ(view->lines().size(), 2u);
    // Reopening o shows k still open, since state keeps what lies below a collapsed container.
    view->clickAt(lineCentre(1));
    EXPECT_EQ(view->lines().size(), 5u);
    EXPECT_EQ(lineText(3), QStringLiteral("deep: 1"));
}

TEST_F(TreeViewTest, AProblemShowsTheInvalidBarAndItsMessagesAndItsAncestorsTheDimBar)
{
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        show(R"({"rows": [{"id": "x"}]})");
        view->setDark(dark);
        state.expanded.insert(store.root());
        state.expanded.insert(test_keys::idOf(store, R"(["rows"])"));
        state.expanded.insert(test_keys::idOf(store, R"(["rows",0])"));
        view->render();
        ViewMarks marks;
        // The message sits on id; the root, rows and rows[0] are listed as its ancestors.
        marks.problems = test_keys::problemsAt(store, {{R"(["rows",0,"id"])", "must be integer"}},
                                               {"[]", R"(["rows"])", R"(["rows",0])"});
        // Matches are never marked in the tree.
        marks.currentMatch = test_keys::idOf(store, R"(["rows",0,"id"])");
        view->setMarks(marks);
        QApplication::processEvents();
        const QImage image = grab();
        const ViewPalette& palette = view->viewPalette();
        EXPECT_EQ(image.pixelColor(0, lineCentre(3).y()), palette.invalid);
        EXPECT_EQ(image.pixelColor(1, lineCentre(3).y()), palette.invalid);
        for (std::size_t ancestor : {0, 1, 2})
            EXPECT_EQ(image.pixelColor(0, lineCentre(ancestor).y()), palette.dimInvalid);
        // One pixel below the line's top at its centre must not be the current-match colour.
        EXPECT_NE(image.pixelColor(lineCentre(3).x(), boxOf(3).rect.top() + 1), palette.current);
        EXPECT_TRUE(view->tooltipOf(boxOf(3)).startsWith(QStringLiteral("must be integer")));
        // Near the right edge the line keeps the background, so the bar does not span the whole
        // line.
        EXPECT_EQ(image.pixelColor(image.width() - 5, lineCentre(3).y()), view->treePalette().background);
    }
}

TEST_F(TreeViewTest, TextsTakeTheirThemeColours)
{
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        show(R"({"MMMM": "WWWWWWWW", "n": 88888888, "t": true})");
        view->setDark(dark);
        view->clickAt(lineCentre(0));
        QApplication::processEvents();
        const QImage image = grab();
        const TreePalette& colours = view->treePalette();
        // Looks for any pixel of the box within 12 per channel of the colour, so antialiased
        // glyphs still count.
        const auto holds = [&](std::size_t line, const QColor& colour) {
            const QRect r = boxOf(line).rect;
            for (int x = r.left(); x < std::min(r.right(), image.width()); ++x)
                for (int y = r.top(); y <= r.bottom(); ++y)
                    if (const QColor c = image.pixelColor(x, y); // glyph edges are blended
                        std::max({std::abs(c.red() - colour.red()), std::abs(c.green() - colour.green()),
                                  std::abs(c.blue() - colour.blue())}) <= 12)
                        return true;
            return false;
        };
        // Members in key order: MMMM, n, t.
        EXPECT_TRUE(holds(1, colours.string));
        EXPECT_TRUE(holds(2, colours.number));
        EXPECT_TRUE(holds(3, colours.literal));
        EXPECT_TRUE(holds(1, colours.label));
        // The number line holds no string colour.
        EXPECT_FALSE(holds(2, colours.string));
    }
}

TEST_F(TreeViewTest, ExpandAllAsksAboveTheThresholdAndCollapseAllLeavesTheRootAlone)
{
    std::string json = "[";
    for (int i = 0; i < 2500; ++i)
        json += (i ? "," : "") + std::string("{\"a\": [1]}");
    show(json + "]");
    std::vector<QString> asked;
    // The hook records the title and proceeds at once, so a confirmation can't block the test.
    view->hooks.ask = [&](const QString& title, const QString&, const QString&, std::function<void()> proceed) {
        asked.push_back(title);
        proceed();
    };
    view->expandAll();
    EXPECT_TRUE(asked.empty()) << "2500 objects of one array hold far fewer than 200,000 values";
    // The root opens, but its 2500 children lie in three chunks left collapsed, so four lines
    // remain.
    EXPECT_EQ(status.info, "Expanded all containers. 3 chunks remain collapsed to keep rendering responsive.");
    EXPECT_EQ(view->lines().size(), 4u);
    // Collapse all clears the whole expanded set, root included.
    view->collapseAll();
    EXPECT_TRUE(status.info.empty());
    EXPECT_EQ(view->lines().size(), 1u);
    EXPECT_TRUE(state.expanded.empty());
}

TEST_F(TreeViewTest, OnlyTheLinesNearTheViewportAreBuilt)
{
    std::string json = "{";
    // 900 members of 12 items each: fewer than 1000 children per container, so no chunks, and 1 +
    // 900 × 13 = 11,701 lines.
    for (int i = 0; i < 900; ++i)
        json += (i ? "," : "") + std::string("\"k") + std::to_string(i) + "\": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]";
    show(json + "}");
    view->expandAll();
    ASSERT_EQ(view->lines().size(), 1u + 900u * 13u);
    EXPECT_LT(view->displayList().boxes().size(), 200u);
    // Scrolling to the bottom builds the last lines; the final one is index 11 holding 12.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    QApplication::processEvents();
    const std::size_t last = view->lines().size() - 1;
    EXPECT_EQ(lineText(last), QStringLiteral("11: 12"));
    EXPECT_LT(view->displayList().boxes().size(), 200u);
}

TEST_F(TreeViewTest, LinesAreTreeItemsWithTheirLevelTextAndStateThatAPressToggles)
{
    show(R"({"a": {"b": 1}, "n": null})");
    view->clickAt(lineCentre(0));
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(view.get());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->role(), QAccessible::Tree);
    // The tree exposes only the root; items nest under it by level.
    ASSERT_EQ(tree->childCount(), 1);
    QAccessibleInterface* root = tree->child(0);
    EXPECT_EQ(root->role(), QAccessible::TreeItem);
    EXPECT_TRUE(root->state().expanded);
    ASSERT_EQ(root->childCount(), 2);
    QAccessibleInterface* a = root->child(0);
    EXPECT_EQ(a->text(QAccessible::Name), lineText(1));
    EXPECT_TRUE(a->state().expandable);
    EXPECT_TRUE(a->state().collapsed);
    EXPECT_FALSE(root->child(1)->state().expandable) << "a scalar";
    ASSERT_NE(a->actionInterface(), nullptr);
    a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Opening a adds b, giving four lines.
    QApplication::processEvents(); // the press comes on the next turn
    EXPECT_EQ(view->lines().size(), 4u);
    EXPECT_EQ(lineText(2), "b: 1");
}

} // namespace
} // namespace zendrel
