// Tests of the flat model: the chain choice, columns and labels, rows, cell paths, and the
// flat table as a table source.
#include "analysis/export/table_text.h"
#include "support/parse_json.h"
#include "tables/flat_model.h"

#include <gtest/gtest.h>

#include <numeric>

namespace zendrel {
namespace {

using testing::parseJson;

// Column labels in the model's column order.
std::vector<std::string> labels(const FlatModel& model)
{
    std::vector<std::string> out;
    for (const auto& c : model.columns()) out.push_back(c.label);
    return out;
}

std::string band(const FlatModel& model)
{
    // Passes the model's own row count; bandText takes the count as an argument, so any number can
    // be shown, as TheBand does.
    return model.bandText(model.rowCount(), PlainTextLocale::instance());
}

// The flat table as TSV, rows in the model's order.
std::string tsv(const FlatModel& model)
{
    RowOrder order(model.rowCount());
    std::iota(order.begin(), order.end(), 0u);
    // Every row once in model order; the expected TSV is a header line, then one line per row,
    // with no newline after the last.
    return tableText(TableLayout(model, order, false), TableFormat::Tsv);
}

using Strings = std::vector<std::string>;

// Three orders under one company: the second has an empty items array, and the third has an item
// without qty.
const char* const kOrders = R"({"company":"Acme","domains":["a.com","b.com"],"contacts":[{"type":"email","v":"x@y"}],)"
                            R"("orders":[{"id":1,"items":[{"sku":"A","qty":1},{"sku":"B","qty":2}]},{"id":2,"items":[]},)"
                            R"({"id":3,"items":[{"sku":"C"}]}]})";

TEST(FlatModel, OrdersAndItems)
{
    DocumentStore store = parseJson(kOrders);
    FlatModel model(store);
    // The chain runs through orders into items, so each row is one item, and root and order fields
    // repeat on every row under them.
    EXPECT_EQ(model.chainText(), "orders[].items[]");
    EXPECT_EQ(labels(model), (Strings{"company", "domains[0]", "domains[1]", "contacts[0].type", "contacts[0].v", "id", "sku", "qty"}));
    EXPECT_EQ(model.rowCount(), 3u);
    // The three rows are two items of order 1 and one of order 3; order 2 has no items and is the
    // one dropped parent.
    EXPECT_EQ(model.droppedEmpty(), 1u);
    EXPECT_EQ(band(model), "orders[].items[] \u2014 3 rows \u00B7 1 parents had no items \u2014 not shown");
    EXPECT_EQ(tsv(model), "company\tdomains[0]\tdomains[1]\tcontacts[0].type\tcontacts[0].v\tid\tsku\tqty\n"
                          "Acme\ta.com\tb.com\temail\tx@y\t1\tA\t1\n"
                          "Acme\ta.com\tb.com\temail\tx@y\t1\tB\t2\n"
                          "Acme\ta.com\tb.com\temail\tx@y\t3\tC\t");

    const auto& columns = model.columns();
    // A column id is a JSON array: the level first (0 root, 1 order, 2 item), then the path below
    // that level.
    EXPECT_EQ(columns[0].id, "[0,\"company\"]");
    EXPECT_EQ(columns[1].id, "[0,\"domains\",0]");
    EXPECT_EQ(columns[5].id, "[1,\"id\"]");
    EXPECT_EQ(columns[6].id, "[2,\"sku\"]");
    EXPECT_EQ(model.columnId(6), "[2,\"sku\"]");
    EXPECT_EQ(model.columnLabel(6), "sku");
    // prefixLen counts the row path steps that reach a column's level: none for the root, 2 for
    // ["orders",i], 4 for ["orders",i,"items",j].
    EXPECT_EQ((std::vector<std::uint32_t>{columns[0].prefixLen, columns[5].prefixLen, columns[6].prefixLen}),
              (std::vector<std::uint32_t>{0, 2, 4}));
    // Row 2 is the first item of the third order.
    EXPECT_EQ(pathKey(model.rowPath(2)), R"(["orders",2,"items",0])");
    EXPECT_EQ(pathKey(model.cellPath(2, 0)), R"(["company"])");
    EXPECT_EQ(pathKey(model.cellPath(2, 5)), R"(["orders",2,"id"])");
    EXPECT_EQ(pathKey(model.cellPath(1, 7)), R"(["orders",0,"items",1,"qty"])");
    // domains[1] is item 1 of the root's domains array, the same path on every row.
    EXPECT_EQ(pathKey(model.cellPath(0, 2)), R"(["domains",1])");
    // The chain path keeps the keys without item indices.
    EXPECT_EQ(pathKey(model.chainPath()), R"(["orders","items"])");
    // Every present cell is the node at its cell path; the fields of an item are held once.
    for (std::size_t r = 0; r < model.rowCount(); ++r) {
        for (std::size_t c = 0; c < model.columnCount(); ++c) {
            NodeId node = model.cellNode(r, c);
            std::optional<NodeId> at = store.valueAt(model.cellPath(r, c));
            // A cell with no node must have no scalar at its path: either nothing is there or a
            // container is.
            if (node == FlatModel::kNoCell) {
                EXPECT_FALSE(at && !store.isContainer(*at)) << r << "," << c;
            } else {
                EXPECT_EQ(at, node) << r << "," << c;
            }
        }
    }
    // Rows 0 and 1 are two items of one order, so their id cells are one node, not copies.
    EXPECT_EQ(model.cellNode(0, 5), model.cellNode(1, 5));
    // Item C has no qty.
    EXPECT_FALSE(model.cell(2, 7).present());
}

TEST(FlatModel, ChainChoice)
{
    struct Case { const char* json; const char* chain; std::size_t rows; std::size_t dropped; Strings labels; };
    const Case cases[] = {
        // Both candidates weigh 2: the first collected wins.
        {R"({"a":[1,2],"b":[{"x":1},{"x":2}]})", "a[]", 2, 0, {"b[0].x", "b[1].x", "value"}},
        // The chain goes deeper whenever a level has a candidate, even to fewer items.
        {R"([{"id":1,"tags":["t1","t2"]},{"id":2},{"id":3},{"id":4},{"id":5}])", "[].tags[]", 2, 4, {"id", "value"}},
        {"[[1,2],[3]]", "[].[]", 3, 0, {"value"}},
        {"42", "$", 1, 0, {"value"}},
        {"[]", "[]", 0, 1, {}},
        {"{}", "$", 1, 0, {}},
        {R"({"a":{"b":{"c":[{"v":1},{"v":2},{"v":3}]}},"d":[1,2]})", "a.b.c[]", 3, 0, {"d[0]", "d[1]", "v"}},
        {R"({"first name":[{"x":1}],"other":[]})", R"(["first name"][])", 1, 0, {"x"}},
        // A chain that leads nowhere keeps the columns that were made and has no rows.
        {R"({"k":1,"rows":[]})", "rows[]", 0, 1, {"k"}},
        // The chain's key step meets an array in the second item: that item yields nothing, and
        // the column it made stays, blank in every row.
        {R"([{"a":{"b":[1]}},{"a":[{"b":[2]}]}])", "[].a.b[]", 1, 1, {"value", "a[0].b[0]"}},
    };
    // Each case checks chain, row count, dropped parents and labels: scalar items are labeled
    // value, a root without arrays is the chain $ with one row, and an empty root array is itself
    // the dropped parent.
    for (const Case& c : cases) {
        DocumentStore store = parseJson(c.json);
        FlatModel model(store);
        EXPECT_EQ(model.chainText(), c.chain) << c.json;
        EXPECT_EQ(model.rowCount(), c.rows) << c.json;
        EXPECT_EQ(model.droppedEmpty(), c.dropped) << c.json;
        EXPECT_EQ(labels(model), c.labels) << c.json;
    }
}

TEST(FlatModel, TheBand)
{
    DocumentStore store = parseJson("[]");
    FlatModel model(store);
    // The dropped-parents part follows the count when any parent was dropped.
    EXPECT_EQ(band(model), "[] \u2014 0 rows \u00B7 1 parents had no items \u2014 not shown");
    // The count takes the locale's thousands grouping.
    EXPECT_EQ(model.bandText(1234567, PlainTextLocale::instance()),
              "[] \u2014 1,234,567 rows \u00B7 1 parents had no items \u2014 not shown");
    DocumentStore one = parseJson(R"([{"a":1}])");
    // With nothing dropped the band ends after the row count, and rows is not made singular for
    // one.
    EXPECT_EQ(band(FlatModel(one)), "[] \u2014 1 rows");
}

TEST(FlatModel, RepeatedNamesArePrefixedByTheirLevel)
{
    DocumentStore store = parseJson(R"({"id":"doc","rows":[{"id":1,"first name":"Ann","meta":{"id":7}},{"id":2}]})");
    FlatModel model(store);
    EXPECT_EQ(model.chainText(), "rows[]");
    // Three columns end in id: the root's reads $.id, the row's own reads rows[].id, and the
    // nested one meta.id; a key with a space is written in brackets and quotes.
    EXPECT_EQ(labels(model), (Strings{"$.id", "rows[].id", R"(["first name"])", "meta.id"}));

    // A level that mixes scalars and objects with a member named like the scalar column: the
    // two columns keep the same label.
    DocumentStore mixed = parseJson(R"([[1,{"value":2}]])");
    FlatModel mixedModel(mixed);
    EXPECT_EQ(mixedModel.chainText(), "[].[]");
    EXPECT_EQ(labels(mixedModel), (Strings{"[].[].value", "[].[].value"}));
    // Row 1 holds the scalar 1 in the first column and row 2 the object's 2 in the second, each
    // blank in the other.
    EXPECT_EQ(tsv(mixedModel), "[].[].value\t[].[].value\n1\t\n\t2");

    DocumentStore deeper = parseJson(R"({"v":0,"a":[{"v":1,"b":[{"v":2}]}]})");
    EXPECT_EQ(labels(FlatModel(deeper)), (Strings{"$.v", "a[].v", "a[].b[].v"}));
}

TEST(FlatModel, CellsOfItemsOnEveryLevel)
{
    DocumentStore store = parseJson(R"({"t":"x","g":[{"n":1,"h":[{"z":true},{"z":false,"w":null}]},{"n":2,"h":[{"w":"q"}]}]})");
    FlatModel model(store);
    EXPECT_EQ(model.chainText(), "g[].h[]");
    // A null w prints as null while a missing w is blank.
    EXPECT_EQ(tsv(model), "t\tn\tz\tw\nx\t1\ttrue\t\nx\t1\tfalse\tnull\nx\t2\t\tq");
    // Row 2 is the only item of the second g.
    EXPECT_EQ(pathKey(model.cellPath(2, 3)), R"(["g",1,"h",0,"w"])");
}

TEST(FlatModel, DeepDocumentsDoNotExhaustTheStack)
{
    // Nesting 100000 levels deep, enough that walking the document by recursion would run out of
    // stack.
    const std::size_t depth = 100000;
    {
        DocumentStore store = parseJson(std::string(depth, '[') + "7" + std::string(depth, ']'));
        FlatModel model(store);
        // One chain level per nested array, and the single row's path is just as deep.
        EXPECT_EQ(model.chain().size(), depth);
        EXPECT_EQ(model.rowCount(), 1u);
        EXPECT_EQ(labels(model), Strings{"value"});
        EXPECT_EQ(model.rowPath(0).size(), depth);
        EXPECT_EQ(tsv(model), "value\n7");
    }
    {
        DocumentStore store = parseJson(std::string(depth, '[') + std::string(depth, ']'));
        FlatModel model(store);
        // The innermost array is empty, so there is no row and one dropped parent.
        EXPECT_EQ(model.rowCount(), 0u);
        EXPECT_EQ(model.droppedEmpty(), 1u);
    }
    {
        std::string json;
        for (std::size_t i = 0; i < depth; ++i) json += "{\"a\":";
        DocumentStore store = parseJson(json + "[1,2]" + std::string(depth, '}'));
        FlatModel model(store);
        EXPECT_EQ(model.chain().size(), 1u);
        // A run of keys with no array between them becomes one chain level whose relative path has
        // one step per key.
        EXPECT_EQ(model.chain()[0].rel.size(), depth);
        EXPECT_EQ(model.rowCount(), 2u);
        EXPECT_EQ(tsv(model), "value\n1\n2");
    }
    {
        std::string json;
        for (std::size_t i = 0; i < depth; ++i) json += "{\"a\":";
        DocumentStore store = parseJson(json + "1" + std::string(depth, '}'));
        FlatModel model(store);
        // With no array anywhere the root is the only row and the deep scalar its one column.
        EXPECT_EQ(model.chainText(), "$");
        ASSERT_EQ(model.columnCount(), 1u);
        EXPECT_EQ(model.columns()[0].rel.size(), depth);
        EXPECT_EQ(model.cellNode(0, 0), *store.valueAt(model.cellPath(0, 0)));
    }
}

} // namespace
} // namespace zendrel
