// Tests of the column checklist and the column profile over a table source.
#include "core/read_document.h"
#include "tables/column_checklist.h"
#include "tables/column_profile.h"
#include "views/grid_model.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

namespace zendrel {
namespace {

// A root array of objects read as a table: its rows and union columns.
class ArrayTable : public TableSource {
public:
    // Members are built in declaration order, so m_store, declared first, is filled from the read
    // before unionColumns looks at it; swapping the two member declarations would hand
    // unionColumns a store not yet built. The read's store is dereferenced as it comes, so the
    // JSON given must read.
    explicit ArrayTable(const std::string& json)
        : m_store(std::move(*readDocument("t.json", std::string_view(json)).store)),
          m_columns(unionColumns(m_store, m_store.root()))
    {
    }
    const DocumentStore& store() const override { return m_store; }
    // Each item of the root array is one row, so the row count is the root's size.
    std::size_t rowCount() const override { return m_store.size(m_store.root()); }
    std::size_t columnCount() const override { return m_columns.size(); }
    std::string_view columnId(std::size_t c) const override { return m_columns[c]; }
    std::string_view columnLabel(std::size_t c) const override { return m_columns[c]; }
    TableCell cell(std::size_t row, std::size_t column) const override
    {
        // The row's item is the row-th child of the root; an object without the column's member
        // gives an absent cell, not a null one.
        auto v = m_store.member(m_store.child(m_store.root(), row), m_columns[column]);
        return v ? TableCell::ofNode(*v) : TableCell::absent();
    }
    std::size_t column(const std::string& name) const
    {
        // Returns the named column's position, or columnCount() when no column has that name,
        // since find then returns end.
        return std::size_t(std::find(m_columns.begin(), m_columns.end(), name) - m_columns.begin());
    }
    RowOrder allRows() const
    {
        RowOrder rows(rowCount());
        // Fills 0, 1, ..., rowCount()-1: every row once, in document order.
        std::iota(rows.begin(), rows.end(), 0u);
        return rows;
    }

private:
    DocumentStore m_store;
    std::vector<std::string> m_columns;
};

// Builds a root array of one object per value, with the value's JSON text under the member c. An
// empty string gives an object without c, so that row's cell in column c is absent: {"1", ""}
// becomes [{"c":1},{"other":0}].
std::string column(const std::vector<std::string>& values)
{
    std::string json = "[";
    for (const std::string& v : values)
        json += (json.size() > 1 ? "," : "") + (v.empty() ? std::string("{\"other\":0}") : "{\"c\":" + v + "}");
    return json + "]";
}

TEST(ColumnChecklist, ListsNumbersStringsBooleansNullContainersAndAbsentInThatOrder)
{
    // The values are repeated and out of order: 10 twice, three strings differing only in case,
    // and {} with [] falling into one container item.
    ArrayTable table(column({"10", "9", "10", "\"b\"", "\"B\"", "\"a\"", "true", "null", "{}", "[]", ""}));
    std::vector<ChecklistItem> items = buildChecklist(table, table.column("c"), PlainTextLocale::instance());
    // Numbers sort by value (9 before 10), the strings come out a, B, b, and 10 and the containers
    // are each counted for two rows.
    std::vector<ChecklistItem> expected = {
        {"n:9", "9", 1}, {"n:10", "10", 2}, {"s:a", "a", 1}, {"s:B", "B", 1}, {"s:b", "b", 1},
        {"b:true", "true", 1}, {"null", "null", 1}, {"container", "{ } / [ ] container", 2},
        {"absent", "(absent)", 1},
    };
    EXPECT_EQ(items, expected);
}

TEST(ColumnChecklist, NamesTheContainerItemByWhatTheColumnHolds)
{
    // The container item's label says whether the column's containers are arrays only, objects
    // only, or both; each case has two, hence the count of 2.
    const std::pair<const char*, const char*> cases[] = {
        {"[{\"c\":[1]},{\"c\":[]}]", "[ ] array"},
        {"[{\"c\":{}},{\"c\":{\"a\":1}}]", "{ } object"},
        {"[{\"c\":{}},{\"c\":[]}]", "{ } / [ ] container"},
    };
    for (auto [json, label] : cases) {
        ArrayTable table(json);
        std::vector<ChecklistItem> items = buildChecklist(table, 0, PlainTextLocale::instance());
        // Stops the case before items[0] is read unless exactly one item came back.
        ASSERT_EQ(items.size(), 1u) << json;
        EXPECT_EQ(items[0], (ChecklistItem{"container", label, 2})) << json;
    }
}

TEST(ColumnProfile, CountsDistinctMinMaxAndNullishOverTheGivenRows)
{
    ArrayTable table(column({"1", "5", "null", ""}));
    ColumnProfile p = profileColumn(table, table.column("c"), table.allRows(), PlainTextLocale::instance());
    EXPECT_EQ(p.count, 4u);
    // Null and absent cells are left out of nonNull and distinct but both count as nullish, so 2
    // of 4 rows gives 50%.
    EXPECT_EQ(p.nonNull, 2u);
    EXPECT_EQ(p.distinct, 2u);
    EXPECT_EQ(p.nullish, 2u);
    EXPECT_EQ(p.minMaxKind, MinMaxKind::Number);
    EXPECT_EQ(p.min, "1");
    EXPECT_EQ(p.max, "5");
    EXPECT_EQ(nullShareText(p, PlainTextLocale::instance()), "2 (50%)");

    // Only the rows given count: the profile follows what the table shows.
    ColumnProfile some = profileColumn(table, table.column("c"), RowOrder{1}, PlainTextLocale::instance());
    // RowOrder{1} names only row 1, whose value is 5, so min is 5 and no row is nullish.
    EXPECT_EQ(some.count, 1u);
    EXPECT_EQ(some.min, "5");
    EXPECT_EQ(nullShareText(some, PlainTextLocale::instance()), "0 (0%)");
}

TEST(ColumnProfile, MinAndMaxOnlyForColumnsOfOneKind)
{
    struct Case { std::vector<std::string> values; MinMaxKind kind; const char* min; const char* max; };
    // Only a column of strings alone or numbers alone gets a min and max; booleans, a number
    // beside a string, and null with absent get none. 1e21 comes back as 1e+21, so min and max are
    // formatted text.
    const Case cases[] = {
        {{"\"pear\"", "\"Apple\"", "\"banana\""}, MinMaxKind::String, "Apple", "pear"},
        {{"-2.5", "1e21", "3"}, MinMaxKind::Number, "-2.5", "1e+21"},
        {{"true", "false"}, MinMaxKind::Mixed, nullptr, nullptr},
        {{"1", "\"1\""}, MinMaxKind::Mixed, nullptr, nullptr},
        {{"null", ""}, MinMaxKind::None, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        ArrayTable table(column(c.values));
        ColumnProfile p = profileColumn(table, table.column("c"), table.allRows(), PlainTextLocale::instance());
        EXPECT_EQ(p.minMaxKind, c.kind) << c.values[0];
        EXPECT_EQ(p.min, c.min ? std::optional<std::string>(c.min) : std::nullopt) << c.values[0];
        EXPECT_EQ(p.max, c.max ? std::optional<std::string>(c.max) : std::nullopt) << c.values[0];
    }
}

TEST(ColumnProfile, DistinctValuesCompareContainersByContentWithMembersInAnyOrder)
{
    // The two objects differ only in member order, both at the top and in the object nested inside
    // b.
    ArrayTable table(column({"{\"a\":1,\"b\":[2,{\"y\":1,\"x\":0}]}", "{\"b\":[2,{\"x\":0,\"y\":1}],\"a\":1}",
                             "1", "\"1\"", "[1]", "\"[1]\""}));
    ColumnProfile p = profileColumn(table, table.column("c"), table.allRows(), PlainTextLocale::instance());
    EXPECT_EQ(p.distinct, 5u); // the two objects are one value; 1, "1", [1] and "[1]" are four
}

TEST(ColumnProfile, NullShareIsWholeOrHasOneDecimalRoundedHalfUp)
{
    // Worked shares: 2/3 is 66.66...% and rounds up to 66.7, 1/1600 is 0.0625% and shows 0.1,
    // 7/100 gets no .0, 0 of 0 gives 0% with nothing divided, and 1234 takes the locale's
    // grouping.
    const struct { std::size_t nullish, count; const char* text; } cases[] = {
        {7, 100, "7 (7%)"}, {1, 3, "1 (33.3%)"}, {1, 8, "1 (12.5%)"}, {2, 3, "2 (66.7%)"},
        {1, 1600, "1 (0.1%)"}, {0, 0, "0 (0%)"}, {1234, 1234, "1,234 (100%)"},
    };
    for (const auto& c : cases) {
        // Only count and nullish are set; the expected text follows from these two.
        ColumnProfile p;
        p.count = c.count;
        p.nullish = c.nullish;
        EXPECT_EQ(nullShareText(p, PlainTextLocale::instance()), c.text);
    }
}

} // namespace
} // namespace zendrel
