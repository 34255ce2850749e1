// Marks of search, query and validation as they reach the screen: for every kind of element
// that carries marks, the invalid bar along its left edge and the current outline along its
// left and top edges keep their colour, whatever the element's own parts paint there.
#include "core/read_document.h"
#include "view_state_keys.h"
#include "views/grid_model.h"
#include "views/grid_view.h"
#include "views/view_palette.h"

#include <QApplication>
#include <QImage>
#include <QLocale>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zendrel {
namespace {

enum class Mark { Invalid, InvalidAncestor, Current, CurrentProblem };

struct MarkCase {
    const char* name;
    BoxKind kind;
    std::string key;
};

const char* kDocument = R"({"obj":{"a":1,"b":2},"arr":[1,[3,4]],"rows":[{"x":1,"y":{"z":1}},{"x":2,"y":{"z":2}}],"s":"text"})";

GridMarkInputs marksFor(Mark mark, const std::string& key)
{
    GridMarkInputs inputs;
    switch (mark) {
    case Mark::Invalid: inputs.diagnosticKeys = std::make_shared<KeySet>(KeySet{key}); break;
    case Mark::InvalidAncestor: inputs.diagnosticAncestorKeys = std::make_shared<KeySet>(KeySet{key}); break;
    case Mark::Current: inputs.currentMatchKey = key; break;
    case Mark::CurrentProblem:
        inputs.currentDiagnosticKey = key;
        inputs.diagnosticKeys = std::make_shared<KeySet>(KeySet{key});
        break;
    }
    return inputs;
}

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

class GridMarks : public ::testing::TestWithParam<bool> {};

TEST_P(GridMarks, markEdgesAreNotPaintedOverByTheElementsOwnParts)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const bool dark = GetParam();
    const ViewPalette& palette = dark ? ViewPalette::dark() : ViewPalette::light();
    ReadResult result = readDocument("t.json", std::string_view(kDocument));
    ASSERT_TRUE(result.store.has_value());
    DocumentStore store = std::move(*result.store);

    const MarkCase elements[] = {
        {"object block", BoxKind::Block, R"(["obj"])"},
        {"array block", BoxKind::Block, R"(["arr"])"},
        {"nested block", BoxKind::Block, R"(["arr",1])"},
        {"block in a table cell", BoxKind::Block, R"(["rows",1,"y"])"},
        {"table row", BoxKind::TableRow, R"(["rows",0])"},
        {"value cell", BoxKind::ValueCell, R"(["s"])"},
        {"table cell", BoxKind::ValueCell, R"(["rows",1,"x"])"},
    };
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
            view.setDocument(&store, &tab);
            view.setMarkInputs(marksFor(mark, element.key));
            view.render();

            const DisplayBox* box = nullptr;
            for (const DisplayBox& b : view.displayList().boxes())
                if (b.kind == element.kind && view.displayList().keyOf(b) == element.key)
                    box = &b;
            ASSERT_NE(box, nullptr);
            const QRect r = box->rect;
            const QImage image = view.viewport()->grab().toImage();
            const QColor want = markColour(mark, palette);
            auto colourAt = [&](int x, int y) { return image.pixelColor(x, y).name().toStdString(); };
            // Along the left edge: near the top (where headlines and header rows lie) and halfway.
            for (int y : {r.top() + 3, r.top() + r.height() / 2})
                EXPECT_EQ(colourAt(r.left() + 1, y), want.name().toStdString()) << "left edge at y " << y - r.top();
            if (mark == Mark::Current || mark == Mark::CurrentProblem) {
                EXPECT_EQ(colourAt(r.left() + r.width() / 2, r.top() + 1), want.name().toStdString()) << "top edge";
                EXPECT_EQ(colourAt(r.left() + 3 * r.width() / 4, r.top() + 1), want.name().toStdString()) << "top edge";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, GridMarks, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "dark" : "light"; });

} // namespace
} // namespace zendrel
