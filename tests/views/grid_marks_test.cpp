// Marks of search, query and validation as they reach the screen: for every kind of element
// that carries marks, the invalid bar along its left edge and the current outline along its
// left and top edges keep their colour, whatever the element's own parts paint there.
#include "core/read_document.h"
#include "tests/view_state_keys.h"
#include "views/grid_model.h"
#include "views/grid_view.h"
#include "views/view_palette.h"

#include <QApplication>
#include <QImage>
#include <QLocale>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace zendrel {
namespace {

// The four markings under test; CurrentProblem is a value that is both the current problem and in
// error.
enum class Mark { Invalid, InvalidAncestor, Current, CurrentProblem };

struct MarkCase {
    const char* name;
    BoxKind kind;
    std::string key;
};

// One document holding each kind of marked element: an object, an array with a nested array, a
// two-row table whose "y" cells hold objects, and a string.
const char* kDocument = R"({"obj":{"a":1,"b":2},"arr":[1,[3,4]],"rows":[{"x":1,"y":{"z":1}},{"x":2,"y":{"z":2}}],"s":"text"})";

// Builds the marks for one kind on the value at `key`: the ancestor mark lists the key only as an
// ancestor of an error, with no problems, and CurrentProblem sets both the current problem and a
// problem there.
ViewMarks marksFor(const DocumentStore& store, Mark mark, const std::string& key)
{
    ViewMarks inputs;
    switch (mark) {
    case Mark::Invalid: inputs.problems = test_keys::problemsAt(store, {{key, "wrong"}}); break;
    case Mark::InvalidAncestor: inputs.problems = test_keys::problemsAt(store, {}, {key}); break;
    case Mark::Current: inputs.currentMatch = test_keys::idOf(store, key); break;
    case Mark::CurrentProblem:
        inputs.currentProblem = test_keys::idOf(store, key);
        inputs.problems = test_keys::problemsAt(store, {{key, "wrong"}});
        break;
    }
    return inputs;
}

// Expected edge colour: CurrentProblem takes the invalid colour, not the current one.
QColor markColour(Mark mark, const ViewPalette& palette)
{
    switch (mark) {
    case Mark::Invalid:
    case Mark::CurrentProblem: return palette.invalid;
    case Mark::InvalidAncestor: return palette.dimInvalid;
    case Mark::Current: return palette.current;
    }
    return {};
}

// Every case runs in both themes over kDocument.
class GridMarks : public ::testing::TestWithParam<bool> {
protected:
    // The store is emplaced here rather than built with the fixture, so the ASSERT can stop a test
    // when kDocument fails to read.
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ReadResult result = readDocument("t.json", std::string_view(kDocument));
        ASSERT_TRUE(result.store.has_value());
        m_store.emplace(std::move(*result.store));
    }
    bool dark() const { return GetParam(); }
    const ViewPalette& palette() const { return dark() ? ViewPalette::dark() : ViewPalette::light(); }

    std::optional<DocumentStore> m_store;
};

TEST_P(GridMarks, MarkEdgesAreNotPaintedOverByTheElementsOwnParts)
{
    const bool dark = this->dark();
    const ViewPalette& palette = this->palette();
    DocumentStore& store = *m_store;

    // The loop adds ["arr",1] and ["rows",1,"y"] to the expanded set before each render, so a box
    // with these keys can be found for the nested block and the block in a table cell.
    const MarkCase elements[] = {
        {"object block", BoxKind::Block, R"(["obj"])"},
        {"array block", BoxKind::Block, R"(["arr"])"},
        {"nested block", BoxKind::Block, R"(["arr",1])"},
        {"block in a table cell", BoxKind::Block, R"(["rows",1,"y"])"},
        {"table row", BoxKind::TableRow, R"(["rows",0])"},
        {"value cell", BoxKind::ValueCell, R"(["s"])"},
        {"table cell", BoxKind::ValueCell, R"(["rows",1,"x"])"},
    };
    // Seven elements by four marks: each pair gets a fresh tab state and view, so no mark or
    // expansion carries into the next.
    for (const MarkCase& element : elements) {
        for (Mark mark : {Mark::Invalid, Mark::InvalidAncestor, Mark::Current, Mark::CurrentProblem}) {
            SCOPED_TRACE(std::string(element.name) + ", mark " + std::to_string(int(mark)) + (dark ? ", dark" : ", light"));
            GridTabState tab;
            budgetedExpansion(store, store.root(), tab.view);
            tab.view.expanded.insert(test_keys::idOf(store, R"(["arr",1])"));
            tab.view.expanded.insert(test_keys::idOf(store, R"(["rows",1,"y"])"));
            GridView view;
            view.resize(900, 600);
            view.setDark(dark);
            view.setDocument(&store, &tab, nullptr);
            view.setMarks(marksFor(store, mark, element.key));
            view.render();

            // The last box of the element's kind whose path key matches; one key can have boxes of
            // several kinds, such as a table row and its gutter.
            const DisplayBox* box = nullptr;
            for (const DisplayBox& b : view.displayList().boxes())
                if (b.kind == element.kind && view.displayList().keyOf(b) == element.key)
                    box = &b;
            ASSERT_NE(box, nullptr);
            // The box rect serves as pixel coordinates of the grabbed viewport with no scroll
            // offset taken off, which fits a freshly built, unscrolled view.
            const QRect r = box->rect;
            const QImage image = view.viewport()->grab().toImage();
            const QColor want = markColour(mark, palette);
            // Colours compare as "#rrggbb" names, so alpha is ignored and a failure prints both
            // values.
            auto colourAt = [&](int x, int y) { return image.pixelColor(x, y).name().toStdString(); };
            // Along the left edge: near the top (where headlines and header rows lie) and halfway.
            for (int y : {r.top() + 3, r.top() + r.height() / 2})
                EXPECT_EQ(colourAt(r.left() + 1, y), want.name().toStdString()) << "left edge at y " << y - r.top();
            // Only the current marks outline the top edge; it is sampled at half and
            // three-quarters of the width, away from the left bar.
            if (mark == Mark::Current || mark == Mark::CurrentProblem) {
                EXPECT_EQ(colourAt(r.left() + r.width() / 2, r.top() + 1), want.name().toStdString()) << "top edge";
                EXPECT_EQ(colourAt(r.left() + 3 * r.width() / 4, r.top() + 1), want.name().toStdString()) << "top edge";
            }
        }
    }
}

// A new result, a step to a drawn match, a validation result and a row selection repaint the
// marks from the shared sets; the display list is built again only to reveal a hidden value.
TEST_P(GridMarks, MarksStepsAndSelectionRepaintWithoutBuilding)
{
    const bool dark = this->dark();
    const ViewPalette& palette = this->palette();
    DocumentStore& store = *m_store;
    GridTabState tab;
    budgetedExpansion(store, store.root(), tab.view);
    // ["arr",1] is closed so its first element can be revealed at the end, the one step here that
    // needs a build.
    tab.view.expanded.erase(test_keys::idOf(store, R"(["arr",1])"));
    GridView view;
    view.resize(900, 600);
    view.setDark(dark);
    view.setDocument(&store, &tab, nullptr);
    // Build count and display-list address are taken once the document is set; every step up to
    // the reveal must leave both unchanged.
    const std::uint64_t builds = view.buildCount();
    const DisplayList* list = &view.displayList();
    // locateCell gives content coordinates of a drawn value; an undrawn one fails the expectation
    // and yields an empty rect.
    auto rectOf = [&](const char* key) {
        std::optional<QRect> r = view.locateCell(test_keys::idOf(store, key));
        EXPECT_TRUE(r.has_value()) << key;
        return r.value_or(QRect());
    };
    // Subtracts the scroll offsets to turn a content position into a pixel of the grabbed
    // viewport.
    auto colourAt = [&](const QPoint& p) {
        return view.viewport()->grab().toImage().pixelColor(p - QPoint(view.horizontalScrollBar()->value(),
                                                                       view.verticalScrollBar()->value())).name().toStdString();
    };
    const QRect text = rectOf(R"(["s"])");
    const QRect a = rectOf(R"(["obj","a"])");
    // Four pixels in from the string cell's right edge: its background, clear of the text and of
    // the left-edge bar.
    const QPoint textBackground(text.right() - 4, text.center().y());
    // Baselines: without them the later checks could pass on colours the cell already had.
    ASSERT_NE(colourAt(textBackground), palette.hit.name().toStdString());
    ASSERT_NE(colourAt({a.left() + 1, a.center().y()}), palette.current.name().toStdString());

    ViewMarks marks;
    // A new result: both values are hits, and the string's background takes the hit colour.
    marks.matches = matchSetFromKeys(store, {R"(["s"])", R"(["obj","a"])"});
    view.setMarks(marks);
    EXPECT_EQ(colourAt(textBackground), palette.hit.name().toStdString());

    marks.currentMatch = test_keys::idOf(store, R"(["obj","a"])"); // a step: the current match comes with the marks
    view.setMarks(marks);
    view.showMatch({PathSegment::ofKey("obj"), PathSegment::ofKey("a")});
    EXPECT_EQ(colourAt({a.left() + 1, a.center().y()}), palette.current.name().toStdString());
    EXPECT_EQ(colourAt({a.center().x(), a.top() + 1}), palette.current.name().toStdString());

    // Starts from the view's own marks so the hits and the current match stay while a problem is
    // added.
    marks = view.marks();
    marks.problems = test_keys::problemsAt(store, {{R"(["s"])", "must be a number"}});
    view.setMarks(marks);
    EXPECT_EQ(colourAt({text.left() + 1, text.center().y()}), palette.invalid.name().toStdString());
    // The tooltip of the box that locate finds for ["s"] carries the problem's message.
    EXPECT_EQ(view.tooltipOf(view.displayList().boxes()[std::size_t(view.displayList().locate(test_keys::idOf(store, R"(["s"])")))]),
              QStringLiteral("must be a number"));

    // The gutter of the table's second row; clicking it selects that row.
    const DisplayBox* gutter = nullptr;
    for (const DisplayBox& b : view.displayList().boxes())
        if (b.kind == BoxKind::RowGutter && view.displayList().keyOf(b) == R"(["rows",1])")
            gutter = &b;
    ASSERT_NE(gutter, nullptr);
    const QPoint gutterBackground(gutter->rect.right() - 3, gutter->rect.bottom() - 3);
    ASSERT_NE(colourAt(gutterBackground), palette.selection.name().toStdString());
    view.clickAt(gutter->rect.center());
    EXPECT_EQ(colourAt(gutterBackground), palette.selection.name().toStdString());

    // None of the four repaints built the display list again.
    EXPECT_EQ(view.buildCount(), builds);
    EXPECT_EQ(&view.displayList(), list);

    // A match inside a closed block is revealed: that needs a build.
    ASSERT_FALSE(view.locateCell(test_keys::idOf(store, R"(["arr",1,0])")).has_value());
    marks = view.marks();
    marks.currentMatch = test_keys::idOf(store, R"(["arr",1,0])");
    view.setMarks(marks);
    // The path names a value under the closed ["arr",1]: showing it opens the block and costs
    // exactly one build.
    view.showMatch({PathSegment::ofKey("arr"), PathSegment::ofIndex(1), PathSegment::ofIndex(0)});
    EXPECT_EQ(view.buildCount(), builds + 1);
    const QRect hidden = rectOf(R"(["arr",1,0])");
    EXPECT_EQ(colourAt({hidden.left() + 1, hidden.center().y()}), palette.current.name().toStdString());
}

// Runs every case as "light" with false and as "dark" with true.
INSTANTIATE_TEST_SUITE_P(Themes, GridMarks, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "dark" : "light"; });

} // namespace
} // namespace zendrel
