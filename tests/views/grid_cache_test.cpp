// Tests that what renders keep from whole tables (columns, row order, filtered counts) is
// reused while nothing it depends on changes, and derived afresh after an edit, a sort change,
// a column filter change, a search filter or another document.
#include "core/read_document.h"
#include "views/grid_model.h"
#include "views/grid_view.h"
#include "find/find_results.h"
#include "views/view_state_keys.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace zendrel {
namespace {

// The fixture opens only the chunk that starts at row 0, so a render draws 1,000 of these rows;
// FilteredCountFollowsEditsAndFilterChangesBothWays counts exactly that many gutters.
constexpr int kRows = 1500; // large enough to be cached, in two chunks

// Builds an array of n objects with "id" i and `column` i × 10, e.g. n = 2 gives
// [{"id":0,"v":0},{"id":1,"v":10}]; since v rises with id, an ascending sort on v keeps document
// order.
std::string rowsJson(int n, const char* column = "v")
{
    std::string json = "[";
    for (int i = 0; i < n; ++i)
        json += (i ? ",{\"id\":" : "{\"id\":") + std::to_string(i) + ",\"" + column + "\":" + std::to_string(i * 10) + "}";
    return json + "]";
}

// Reads the text as "t.json" and moves the store out of the result; a parse failure is recorded as
// a test failure.
DocumentStore readStore(const std::string& json)
{
    ReadResult result = readDocument("t.json", std::string_view(json));
    EXPECT_TRUE(result.store.has_value());
    return std::move(*result.store);
}

// A table of kRows rows sorted ascending on "v" with its first chunk open.
class SortedTable {
public:
    // The locale is fixed first so counts group as "1,499"; sort, expansion and the open chunk go
    // into the tab state before setDocument and the first render, so that render already derives
    // and caches the sorted order.
    SortedTable() : store(readStore(rowsJson(kRows)))
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        budgetedExpansion(store, store.root(), tab.view);
        tab.view.sort[store.root()] = {"v", SortDir::Asc};
        tab.view.expandedChunks.insert(store.root(), 0);
        view.resize(1200, 800);
        view.setDocument(&store, &tab, nullptr);
        view.render();
    }

    QStringList boxTexts(BoxKind kind) const
    {
        QStringList out;
        for (const DisplayBox& b : view.displayList().boxes())
            if (b.kind == kind)
                out << (b.text.isEmpty() ? b.detail : b.text);
        return out;
    }
    // Gutters number rows from one by document index, so row 0 reads "{ } 1" and row 1200 reads "{
    // } 1201"; the result is empty when no row is drawn.
    QString firstGutter() const
    {
        QStringList gutters = boxTexts(BoxKind::RowGutter);
        return gutters.isEmpty() ? QString() : gutters.front();
    }
    // Detail of the corner box: empty when no column filter hides rows, otherwise shown over
    // total, e.g. " 1,498/1,500".
    QString corner() const
    {
        for (const DisplayBox& b : view.displayList().boxes())
            if (b.kind == BoxKind::Corner)
                return b.detail;
        return {};
    }
    // Edits the store directly, without telling the view; the test expects setValueAt to return an
    // empty optional.
    void setV(std::size_t row, double value)
    {
        Path path{PathSegment::ofIndex(row), PathSegment::ofKey("v")};
        EXPECT_FALSE(store.setValueAt(path, Scalar::fromNumber(value)).has_value());
    }

    DocumentStore store;
    GridTabState tab;
    GridView view;
};

TEST(GridCache, EveryInputOfTheRowOrderChangesTheNextRender)
{
    struct Case {
        const char* name;
        std::function<void(SortedTable&)> change;
        QString firstGutter;
        QString corner;
    };
    // Traced from the ascending order: row 1200 set to -5 sorts first; descending on v or on id
    // puts row 1499 first; the missing column leaves document order despite row 0's 99999;
    // excluding ids 0 and 1 starts at row 2 with 1,498 shown; the search filter leaves only row
    // 700.
    const std::vector<Case> cases = {
        {"edit moves a row to the front", [](SortedTable& t) { t.setV(1200, -5); }, "{ } 1201", ""},
        {"sort direction", [](SortedTable& t) { t.tab.view.sort[t.store.root()].dir = SortDir::Desc; }, "{ } 1500", ""},
        {"sort column", [](SortedTable& t) { t.tab.view.sort[t.store.root()] = {"id", SortDir::Desc}; }, "{ } 1500", ""},
        {"sort on a column the table lacks", [](SortedTable& t) {
             t.setV(0, 99999);
             t.tab.view.sort[t.store.root()] = {"nope", SortDir::Desc};
         }, "{ } 1", ""},
        {"column filter", [](SortedTable& t) { t.tab.view.colFilters[t.store.root()]["id"] = {"n:0", "n:1"}; }, "{ } 3",
         " 1,498/1,500"},
        {"search filter", [](SortedTable& t) { t.tab.view.filter = filterOf(matchSetFromKeys(t.store, {"[700]"}), false); },
         "{ } 701", ""},
    };
    // Each case gets a fresh table whose first render cached the ascending order, as the ASSERT
    // checks, so a stale cache would still show "{ } 1".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SortedTable t;
        ASSERT_EQ(t.firstGutter(), QStringLiteral("{ } 1"));
        c.change(t);
        t.view.render();
        EXPECT_EQ(t.firstGutter(), c.firstGutter);
        EXPECT_EQ(t.corner(), c.corner);
    }
}

TEST(GridCache, FilteredCountFollowsEditsAndFilterChangesBothWays)
{
    SortedTable t;
    t.tab.view.colFilters[t.store.root()]["v"] = {"n:50"};
    t.view.render();
    EXPECT_EQ(t.corner(), QStringLiteral(" 1,499/1,500"));
    // Row 5 holds v = 50, so display positions 4 and 5 are rows 4 and 6.
    EXPECT_EQ(t.boxTexts(BoxKind::RowGutter).mid(4, 2), (QStringList{"{ } 5", "{ } 7"}));
    t.setV(0, 50); // a second row now holds the excluded value
    t.view.render();
    EXPECT_EQ(t.corner(), QStringLiteral(" 1,498/1,500"));
    EXPECT_EQ(t.firstGutter(), QStringLiteral("{ } 2"));
    t.tab.view.sort.erase(t.store.root()); // the count no longer comes with a sorted order
    t.view.render();
    EXPECT_EQ(t.corner(), QStringLiteral(" 1,498/1,500"));
    t.tab.view.colFilters[t.store.root()]["v"].clear(); // a filter that excludes nothing is no filter
    t.view.render();
    EXPECT_EQ(t.corner(), QString());
    EXPECT_EQ(t.firstGutter(), QStringLiteral("{ } 1"));
    // With no filter, the rows shown are those of the open first chunk.
    EXPECT_EQ(t.boxTexts(BoxKind::RowGutter).size(), 1000);
}

TEST(GridCache, UnchangedTablesReuseTheirOrderAndUnrenderedOnesAreDropped)
{
    SortedTable t;
    ASSERT_EQ(t.tab.tables.size(), 1u);
    NodeId root = t.store.root();
    // Compares buffer addresses: a render with nothing changed must reuse the cached order, not
    // build an equal one.
    const std::uint32_t* before = t.tab.tables.rowOrder(t.store, root, &t.tab.view.sort[t.store.root()], nullptr).data();
    t.view.render();
    EXPECT_EQ(t.tab.tables.rowOrder(t.store, root, &t.tab.view.sort[t.store.root()], nullptr).data(), before);
    // A collapsed root draws no table, so the next render drops its cache entry.
    t.tab.view.expanded.erase(root);
    t.view.render();
    EXPECT_EQ(t.tab.tables.size(), 0u);
    t.tab.view.expanded.insert(root);
    t.view.render();
    EXPECT_EQ(t.firstGutter(), QStringLiteral("{ } 1"));
}

TEST(GridCache, AnotherDocumentInTheSameTabStateIsDerivedAfresh)
{
    SortedTable t;
    DocumentStore other = readStore(rowsJson(kRows, "w"));
    t.view.setDocument(&other, &t.tab, nullptr);
    t.view.render();
    // The headers come from the new store's rows, not from the columns "id", "v" cached for the
    // first store.
    EXPECT_EQ(t.boxTexts(BoxKind::HeaderCell).mid(0, 2), (QStringList{"id", "w"}));
}

} // namespace
} // namespace zendrel
