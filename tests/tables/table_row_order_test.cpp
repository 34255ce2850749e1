// Tests of the row order over any table source: the grid table's order is the store sort's,
// cells the table holds itself sort as store values of the same value would, and sort records
// and column filters name columns by id.
#include "support/parse_json.h"
#include "tables/table_row_order.h"
#include "views/grid_table_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zendrel {
namespace {

using zendrel::testing::parseJson;

// A table of two columns over a root array of scalars and holes (objects): "node" reads the
// item from the store, "held" holds a copy of it as a scalar of its own.
class HeldTable : public TableSource {
public:
    explicit HeldTable(const std::string& json) : m_store(parseJson(json)) {}
    const DocumentStore& store() const override { return m_store; }
    std::size_t rowCount() const override { return m_store.size(m_store.root()); }
    std::size_t columnCount() const override { return 2; }
    std::string_view columnId(std::size_t c) const override { return c == 0 ? "node" : "held"; }
    std::string_view columnLabel(std::size_t c) const override { return columnId(c); }
    TableCell cell(std::size_t row, std::size_t column) const override
    {
        NodeId item = m_store.child(m_store.root(), row);
        switch (m_store.kind(item)) {
        case ValueKind::Object: return TableCell::absent();
        case ValueKind::Array: return TableCell::ofNode(item);
        default: break;
        }
        if (column == 0)
            return TableCell::ofNode(item);
        switch (m_store.kind(item)) {
        case ValueKind::Number: return TableCell::ofScalar(Scalar::fromNumber(m_store.number(item)));
        case ValueKind::String: return TableCell::ofScalar(Scalar::fromString(std::string(m_store.string(item))));
        case ValueKind::Boolean: return TableCell::ofScalar(Scalar::fromBool(m_store.boolean(item)));
        default: return TableCell::ofScalar(Scalar::null());
        }
    }

private:
    DocumentStore m_store;
};

TEST(TableRowOrder, GridTablesSortAsTheStoreSortDoes)
{
    struct Case { const char* rows; const char* column; };
    const Case cases[] = {
        {R"([{"v":3},{"v":1},{"w":0},{"v":2},{"v":1}])", "v"},                  // numbers, a tie, a hole
        {R"([{"v":"b"},{"v":"a"},{"v":"ab"},{"v":"\u00e9"},{"v":"A"}])", "v"},    // strings
        {R"([{"v":10},{"v":"9"},{"v":true},{"v":null},{"v":[1,2]},{"v":2}])", "v"}, // mixed kinds
        {R"([{"v":1},{"v":2}])", "absent column"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        DocumentStore store = parseJson(c.rows);
        GridTableSource source(store, store.root());
        for (SortDir dir : {SortDir::Asc, SortDir::Desc}) {
            const SortRecord sort{c.column, dir};
            RowOrder expected = sortRows(store, store.root(), c.column, dir);
            if (source.columnCount() == 1 && std::string(c.column) != "v")
                expected = {0, 1}; // no such column: the order of the rows
            EXPECT_EQ(tableRowOrder(source, &sort, nullptr), expected);
        }
    }
}

TEST(TableRowOrder, HeldScalarsSortAsStoreValuesOfTheSameValue)
{
    HeldTable table(R"([3, "b", {}, true, 1, null, "10", false, [2], 2.5, "a", {}, 1])");
    for (SortDir dir : {SortDir::Asc, SortDir::Desc}) {
        const SortRecord byNode{"node", dir}, byHeld{"held", dir};
        const RowOrder nodes = tableRowOrder(table, &byNode, nullptr);
        EXPECT_EQ(tableRowOrder(table, &byHeld, nullptr), nodes);
        // Rows without a cell come last in both directions, in their order.
        ASSERT_EQ(nodes.size(), 13u);
        EXPECT_EQ(nodes[11], 2u);
        EXPECT_EQ(nodes[12], 11u);
    }
    const SortRecord ascending{"held", SortDir::Asc};
    const RowOrder order = tableRowOrder(table, &ascending, nullptr);
    // Numbers against numbers by value, anything else by text: 1, 1, "10", [2] ("2"), 2.5, 3.
    EXPECT_EQ(std::vector<std::uint32_t>(order.begin(), order.begin() + 6), (std::vector<std::uint32_t>{4, 12, 6, 8, 9, 0}));
}

TEST(TableRowOrder, ColumnFiltersExcludeValueKeysOfTheirColumnOnly)
{
    HeldTable table(R"([1, "x", {}, true, 1, null])");
    ColumnFilterMap filters;
    filters["held"] = {"n:1", "absent"};
    filters["gone"] = {"s:x"}; // a column the table lacks excludes nothing
    EXPECT_EQ(tableRowOrder(table, nullptr, &filters), (RowOrder{1, 3, 5}));
    filters["node"] = {"b:true"};
    const SortRecord sort{"node", SortDir::Desc};
    EXPECT_EQ(tableRowOrder(table, &sort, &filters), (RowOrder{1, 5}));
    EXPECT_FALSE(rowPassesColumnFilters(table, 3, filters));
    EXPECT_TRUE(rowPassesColumnFilters(table, 5, filters));
    pruneColumnFilters(filters, table);
    EXPECT_EQ(filters.size(), 2u);
    EXPECT_FALSE(filters.contains("gone"));
}

} // namespace
} // namespace zendrel
