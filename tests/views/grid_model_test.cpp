// Tests of the grid model: auto-tables, columns, row order, filters, chunks and expansions.
#include "core/read_document.h"
#include "tables/table_cells.h"
#include "tests/view_state_keys.h"
#include "views/grid_model.h"
#include "views/grid_table_source.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>

namespace zendrel {
namespace {

using test_keys::chunkKeysOf;
using test_keys::idOf;
using test_keys::keysOf;

// Reads the text as "t.json"; a failure is reported with the first 200 characters of the text.
DocumentStore parse(const std::string& json)
{
    ReadResult result = readDocument("t.json", std::string_view(json));
    if (!result.store)
        ADD_FAILURE() << "parse failed: " << json.substr(0, 200);
    return std::move(*result.store);
}

// Reaches a value through pathFromKey and DocumentStore::valueAt rather than through idOf's
// nodeAtKey; a missing value fails and yields the root.
NodeId at(const DocumentStore& store, const std::string& key)
{
    std::optional<NodeId> node = store.valueAt(*pathFromKey(key));
    EXPECT_TRUE(node.has_value()) << key;
    return node.value_or(store.root());
}

// An array of n objects with "id" i and "v" i × 10.
std::string rowsJson(int n, const std::string& (*)(int) = nullptr)
{
    std::string json = "[";
    for (int i = 0; i < n; ++i)
        json += (i ? ",{\"id\":" : "{\"id\":") + std::to_string(i) + ",\"v\":" + std::to_string(i * 10) + "}";
    return json + "]";
}

TEST(GridModel, TableCandidatesAndTheAutoTableRule)
{
    // A candidate is a non-empty array of objects only, and a table by default from two rows on;
    // adding the root to tableOff flips that default, so the single-row array becomes a table and
    // the two-row one stops being one.
    struct Case { const char* json; bool candidate; bool tableByDefault; };
    const Case cases[] = {
        {"[{\"a\":1}]", true, false},
        {"[{\"a\":1},{\"b\":2}]", true, true},
        {"[]", false, false},
        {"[1,2,3]", false, false},
        {"[{\"a\":1},null]", false, false},
        {"[{\"a\":1},[1]]", false, false},
        {"{\"a\":1}", false, false},
    };
    for (const Case& c : cases) {
        DocumentStore store = parse(c.json);
        ViewState state;
        EXPECT_EQ(isTableCandidate(store, store.root()), c.candidate) << c.json;
        EXPECT_EQ(shownAsTable(state, store, store.root()), c.tableByDefault) << c.json;
        state.tableOff.insert(store.root());
        EXPECT_EQ(shownAsTable(state, store, store.root()), c.candidate && !c.tableByDefault) << c.json;
    }
}

TEST(GridModel, UnionColumnsFollowKeyOrderRowByRow)
{
    // The first row gives b, a; the second adds "2" and "10" ahead of "c", in numeric order,
    // though that row lists "c" first.
    DocumentStore store = parse(R"([{"b":1,"a":2},{"c":3,"a":4,"10":5,"2":6}])");
    EXPECT_EQ(unionColumns(store, store.root()), (std::vector<std::string>{"b", "a", "2", "10", "c"}));
}

TEST(GridModel, RowOrderIgnoresASortOnAMissingColumn)
{
    DocumentStore store = parse(R"([{"v":2},{"v":1}])");
    ViewState state;
    state.sort[store.root()] = {"nope", SortDir::Desc};
    // RowOrder lists document indexes in display order; [0, 1] is the unsorted order.
    EXPECT_EQ(visibleRowOrder(state, store, store.root(), false), (RowOrder{0, 1}));
    EXPECT_TRUE(state.sort.contains(store.root())); // kept, only ignored
    state.sort[store.root()] = {"v", SortDir::Asc};
    EXPECT_EQ(visibleRowOrder(state, store, store.root(), false), (RowOrder{1, 0}));
}

TEST(GridModel, ValueKeysOfEveryKindOfCell)
{
    DocumentStore store = parse(R"([{"s":"a b","n":1.50,"t":true,"f":false,"z":null,"o":{},"a":[]}])");
    // Each value key names the kind, as s:, n: or b: before the value; numbers read back
    // normalised (1.50 as 1.5), and a missing key gives "absent", distinct from null.
    const std::pair<const char*, const char*> cases[] = {
        {"s", "s:a b"}, {"n", "n:1.5"}, {"t", "b:true"}, {"f", "b:false"},
        {"z", "null"}, {"o", "container"}, {"a", "container"}, {"missing", "absent"},
    };
    std::vector<std::string> columns;
    // Columns follow the case order so column c lines up with cases[c].
    for (auto [column, key] : cases)
        columns.emplace_back(column);
    const GridTableSource table(store, store.root(), columns);
    for (std::size_t c = 0; c < columns.size(); ++c)
        EXPECT_EQ(cellValueKey(table, 0, c), cases[c].second) << columns[c];
}

TEST(GridModel, ColumnFiltersCombineByAndAndArePrunedToUnionColumns)
{
    DocumentStore store = parse(R"([{"a":1,"b":"x"},{"a":2,"b":"y"},{"a":1},{"a":2,"b":"x"}])");
    ViewState state;
    // Each set lists excluded value keys: "n:2" drops rows 1 and 3, "absent" on b drops row 2,
    // leaving row 0.
    state.colFilters[store.root()]["a"] = {"n:2"};
    state.colFilters[store.root()]["b"] = {"absent"};
    EXPECT_EQ(visibleRowOrder(state, store, store.root(), false), (RowOrder{0}));
    state.colFilters[store.root()]["a"].clear(); // an empty set excludes nothing
    EXPECT_EQ(visibleRowOrder(state, store, store.root(), false), (RowOrder{0, 1, 3}));

    state.colFilters[store.root()].clear();
    // A filter on a column no row has is pruned, and the table's whole entry with it, by the call
    // that derives the order.
    state.colFilters[store.root()]["gone"] = {"n:1"};
    EXPECT_EQ(visibleRowOrder(state, store, store.root(), false), (RowOrder{0, 1, 2, 3}));
    EXPECT_FALSE(state.colFilters.contains(store.root()));
}

TEST(GridModel, ProfiledRowsAreTheVisibleRowsUnsorted)
{
    DocumentStore store = parse(R"([{"a":3},{"a":1},{"a":2}])");
    ViewState state;
    state.sort[store.root()] = {"a", SortDir::Asc};
    // The filter drops row 2 (a = 2); the sort shows row 1 (a = 1) before row 0 (a = 3), while the
    // profile keeps document order.
    state.colFilters[store.root()]["a"] = {"n:2"};
    EXPECT_EQ(visibleRowOrder(state, store, store.root(), false), (RowOrder{1, 0}));
    EXPECT_EQ(profiledRows(state, store, store.root(), false), (RowOrder{0, 1}));
}

TEST(GridModel, TextSearchHidesChildrenOfAMatchedObjectButAQueryShowsThem)
{
    DocumentStore store = parse(R"({"x":{"p":1,"q":{"r":2}},"y":3})");
    Path x{PathSegment::ofKey("x")};
    ViewState search;
    // A search filter (subtrees false) on x: the expanded x shows no children, and the root shows
    // only child 0, x, hiding y.
    search.filter = test_keys::filterAt(store, {R"(["x"])"}, false);
    search.expanded.insert(idOf(store, R"(["x"])"));
    EXPECT_TRUE(filterChildren(search, store, at(store, R"(["x"])"), x).empty());
    EXPECT_EQ(filterChildren(search, store, store.root(), {}), (std::vector<std::uint32_t>{0}));

    ViewState query = search;
    // The same match as a query (subtrees true) shows both children of x and makes x.q.r visible;
    // y stays hidden either way.
    query.filter = test_keys::filterAt(store, {R"(["x"])"}, true);
    EXPECT_EQ(filterChildren(query, store, at(store, R"(["x"])"), x).size(), 2u);
    Path r{PathSegment::ofKey("x"), PathSegment::ofKey("q"), PathSegment::ofKey("r")};
    EXPECT_TRUE(visibleUnderFilter(query, store, r));
    EXPECT_FALSE(visibleUnderFilter(search, store, r));
    EXPECT_FALSE(visibleUnderFilter(query, store, {PathSegment::ofKey("y")}));
}

TEST(GridModel, FilterRecordOnTablesAndWithoutMatches)
{
    DocumentStore store = parse(R"({"t":[{"a":1},{"a":2},{"a":3}]})");
    NodeId table = at(store, R"(["t"])");
    ViewState state;
    state.filter = test_keys::filterAt(store, {R"(["t"])"}, false);
    EXPECT_EQ(visibleRowOrder(state, store, table, false).size(), 3u); // a matched table shows all rows
    // A match in row 1's cell narrows the table to that row and counts the table as expanded,
    // though state.expanded is empty.
    state.filter = test_keys::filterAt(store, {R"(["t",1,"a"])"}, false);
    EXPECT_EQ(visibleRowOrder(state, store, table, false), (RowOrder{1}));
    EXPECT_TRUE(isExpanded(state, table));

    // An empty match set shows nothing, neither the root's children nor any row.
    state.filter = test_keys::filterAt(store, {}, false);
    EXPECT_TRUE(filterChildren(state, store, store.root(), {}).empty());
    EXPECT_TRUE(visibleRowOrder(state, store, table, false).empty());
}

TEST(GridModel, ChildKeysAndDescendantKeys)
{
    // Keys are JSON arrays of segments with quotes escaped; descent is judged by segment, so
    // ["ab"] is not under ["a"], and no key is its own proper descendant.
    EXPECT_EQ(childKey("[]", "a\"b"), R"(["a\"b"])");
    EXPECT_EQ(childKey(R"(["a"])", 3), R"(["a",3])");
    EXPECT_TRUE(isProperDescendantKey(R"(["a",3])", R"(["a"])"));
    EXPECT_FALSE(isProperDescendantKey(R"(["ab"])", R"(["a"])"));
    EXPECT_FALSE(isProperDescendantKey(R"(["a"])", R"(["a"])"));
    EXPECT_TRUE(isProperDescendantKey(R"([0])", "[]"));
    EXPECT_FALSE(isProperDescendantKey("[]", "[]"));
}

TEST(GridModel, BudgetedExpansionOfALargeRootArrayExpandsOnlyTheRoot)
{
    DocumentStore store = parse(rowsJson(3000));
    ViewState state;
    // A 3,000-row root array is a table by default and expansion does not enter tables, so the
    // root alone opens and no chunk is opened.
    budgetedExpansion(store, store.root(), state);
    EXPECT_EQ(keysOf(store, state.expanded), KeySet{"[]"});
    EXPECT_TRUE(state.expandedChunks.empty());
}

TEST(GridModel, BudgetedExpansionSkipsWhatDoesNotFitAndGoesOn)
{
    std::string json = R"({"first":[)";
    for (int i = 0; i < 1000; ++i)
        json += i ? ",[1,2,3,4,5]" : "[1,2,3,4,5]";
    json += R"(],"second":{"a":1,"b":2,"c":3}})";
    DocumentStore store = parse(json);
    ViewState state;
    // Counted as children shown: root 2 + first 1,000 + 799 × 5 = 4,997; the array at 799 would
    // bring 5,002, so it is skipped, while second's 3 still fit and reach 5,000, the same total
    // one child per level gives in the deep-nesting test.
    budgetedExpansion(store, store.root(), state);
    EXPECT_TRUE(state.expanded.contains(idOf(store, "[]")));
    EXPECT_TRUE(state.expanded.contains(idOf(store, R"(["first"])")));
    EXPECT_TRUE(state.expanded.contains(idOf(store, R"(["first",798])")));
    EXPECT_FALSE(state.expanded.contains(idOf(store, R"(["first",799])")));
    EXPECT_TRUE(state.expanded.contains(idOf(store, R"(["second"])")));
    EXPECT_EQ(state.expanded.size(), 2u + 799u + 1u);
}

TEST(GridModel, BudgetedExpansionDoesNotDescendIntoTables)
{
    DocumentStore store = parse(R"({"t":[{"o":{"x":1}},{"o":{"x":2}}],"u":[{"o":{"x":1}}]})");
    ViewState state;
    // t has two rows, so it is a table and its rows stay closed; u has one, is no table, and its
    // row's object opens.
    budgetedExpansion(store, store.root(), state);
    EXPECT_TRUE(state.expanded.contains(idOf(store, R"(["t"])")));
    EXPECT_FALSE(state.expanded.contains(idOf(store, R"(["t",0])")));
    EXPECT_TRUE(state.expanded.contains(idOf(store, R"(["u",0,"o"])"))); // one row is no table
}

TEST(GridModel, RevealOpensTheChunkOfTheRowsPosition)
{
    DocumentStore store = parse(R"({"t":)" + rowsJson(3000) + "}");
    ViewState state;
    state.sort[idOf(store, R"(["t"])")] = {"v", SortDir::Desc};
    // Descending on v puts row 2499 at position 0, so chunk 0 opens; the root, t and the row open,
    // the scalar "id" does not.
    reveal(state, store, {PathSegment::ofKey("t"), PathSegment::ofIndex(2499), PathSegment::ofKey("id")});
    EXPECT_EQ(chunkKeysOf(store, state.expandedChunks), KeySet{R"(["t"]#0)"});
    EXPECT_TRUE(state.expanded.contains(idOf(store, "[]")));
    EXPECT_TRUE(state.expanded.contains(idOf(store, R"(["t"])")));
    EXPECT_TRUE(state.expanded.contains(idOf(store, R"(["t",2499])")));
    EXPECT_FALSE(state.expanded.contains(idOf(store, R"(["t",2499,"id"])")));

    ViewState unsorted;
    // Unsorted, row 1499 sits at position 1499, in the chunk starting at 1000.
    reveal(unsorted, store, {PathSegment::ofKey("t"), PathSegment::ofIndex(1499)});
    EXPECT_EQ(chunkKeysOf(store, unsorted.expandedChunks), KeySet{R"(["t"]#1000)"});

    ViewState filtered;
    filtered.colFilters[idOf(store, R"(["t"])")]["id"] = {"n:1499"};
    reveal(filtered, store, {PathSegment::ofKey("t"), PathSegment::ofIndex(1499)});
    EXPECT_TRUE(filtered.expandedChunks.empty()); // a filtered-out row has no position
}

TEST(GridModel, RevealInALargeObjectUsesKeyOrder)
{
    std::string json = "{";
    // Keys "k0" to "k1499"; k1200 is at position 1200 in key order, in the chunk starting at 1000.
    for (int i = 0; i < 1500; ++i)
        json += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    DocumentStore store = parse(json + "}");
    ViewState state;
    reveal(state, store, {PathSegment::ofKey("k1200")});
    EXPECT_EQ(chunkKeysOf(store, state.expandedChunks), KeySet{"[]#1000"});
}

TEST(GridModel, CollapseChildrenKeepsTheContainerAndDropsItsDescendants)
{
    const std::string big = rowsJson(2500);
    DocumentStore store = parse(R"({"a":[)" + big + "," + big + R"(],"ab":)" + big + "}");
    ViewState state;
    // ["ab"] has a key that begins with the text of ["a"]: collapsing ["a"] must leave it and its
    // row 3 open, so descent is judged by path, not by text.
    for (const char* key : {"[]", R"(["a"])", R"(["a",0])", R"(["a",1,7])", R"(["ab"])", R"(["ab",3])"})
        state.expanded.insert(idOf(store, key));
    state.expandedChunks.insert(idOf(store, R"(["a",0])"), 1000);
    state.expandedChunks.insert(idOf(store, R"(["a",1])"), 2000);
    state.expandedChunks.insert(idOf(store, R"(["ab"])"), 0);
    // Drops every expansion and chunk below ["a"], including the chunks of ["a",0] and ["a",1],
    // but keeps ["a"] itself open.
    collapseChildren(state, store, idOf(store, R"(["a"])"));
    EXPECT_EQ(keysOf(store, state.expanded), (KeySet{"[]", R"(["a"])", R"(["ab"])", R"(["ab",3])"}));
    EXPECT_EQ(chunkKeysOf(store, state.expandedChunks), KeySet{R"(["ab"]#0)"});
    collapseChildren(state, store, idOf(store, R"(["ab"])"));
    EXPECT_EQ(keysOf(store, state.expanded), (KeySet{"[]", R"(["a"])", R"(["ab"])"}));
    EXPECT_TRUE(state.expandedChunks.empty()); // the container's own chunks close too
    collapseChildren(state, store, store.root());
    EXPECT_EQ(keysOf(store, state.expanded), KeySet{"[]"});
    collapseChildren(state, store, idOf(store, R"(["ab",0,"id"])")); // a scalar: nothing to do
    EXPECT_EQ(state.expanded.size(), 1u);
}

TEST(GridModel, DescendantCountStopsJustPastTheLimit)
{
    DocumentStore store = parse(R"({"a":[1,2,[3,4]],"b":{"c":null}})");
    // Root 2, a's 3, the inner array's 2 and b's 1 make 8; the root itself is not counted.
    EXPECT_EQ(descendantCount(store, store.root(), 100), 2u + 3u + 2u + 1u);
    // With limit 3 the count stops past 3 but before the full 8.
    std::size_t capped = descendantCount(store, store.root(), 3);
    EXPECT_GT(capped, 3u);
    EXPECT_LT(capped, 8u);
    EXPECT_EQ(descendantCount(store, at(store, R"(["b","c"])"), 100), 0u);
}

TEST(GridModel, FullExpansionCountsClosedChunks)
{
    DocumentStore store = parse(rowsJson(2500));
    ViewState state;
    // 2,500 rows fall in chunks starting at 0, 1000 and 2000; full expansion opens every container
    // (the root and 2,500 rows, 2,501) but no chunk, and returns the 3 left closed.
    std::size_t closed = fullExpansion(store, {}, state);
    EXPECT_EQ(closed, 3u);
    EXPECT_EQ(state.expanded.size(), 2501u);
    EXPECT_TRUE(state.expandedChunks.empty());
    // The notice takes the singular for one chunk and is empty when none remain closed.
    EXPECT_EQ(expandAllNotice(closed, PlainTextLocale::instance()),
              "Expanded all containers. 3 chunks remain collapsed to keep rendering responsive.");
    EXPECT_EQ(expandAllNotice(1, PlainTextLocale::instance()),
              "Expanded all containers. 1 chunk remains collapsed to keep rendering responsive.");
    EXPECT_EQ(expandAllNotice(0, PlainTextLocale::instance()), "");

    // With the chunk at 1000 already open, 2 remain closed.
    state.expandedChunks.insert(store.root(), 1000);
    EXPECT_EQ(fullExpansion(store, {}, state), 2u);
    state.filter = test_keys::filterAt(store, {"[0]"}, false); // only one visible row: no chunks
    EXPECT_EQ(fullExpansion(store, {}, state), 0u);

    // Chunks count the rows shown: column filters hide some, a sort changes nothing, and a table
    // switched off or an array that is not a table shows every element.
    ViewState filtered;
    for (int i = 0; i < 1499; ++i)
        filtered.colFilters[store.root()]["id"].insert("n:" + std::to_string(i));
    EXPECT_EQ(fullExpansion(store, {}, filtered), 2u); // 1,001 rows
    ViewState sorted;
    sorted.sort[store.root()] = SortRecord{"id", SortDir::Desc};
    EXPECT_EQ(fullExpansion(store, {}, sorted), 3u);
    ViewState off;
    off.tableOff.insert(store.root());
    EXPECT_EQ(fullExpansion(store, {}, off), 3u);
    // Inserting "1," after the opening bracket puts a number first: 2,501 elements, no longer a
    // table, still three chunks.
    DocumentStore mixed = parse(rowsJson(2500).insert(1, "1,"));
    ViewState notTable;
    EXPECT_EQ(fullExpansion(mixed, {}, notTable), 3u);
    EXPECT_EQ(shownRowCount(filtered, store, store.root(), false), 1001u);
    EXPECT_EQ(shownRowCount(sorted, store, store.root(), false), 2500u);
}

TEST(GridModel, WalksSurviveDeepNesting)
{
    const int depth = 100000;
    // 100,000 nested arrays, the innermost empty.
    std::string json(depth, '[');
    json += std::string(depth, ']');
    DocumentStore store = parse(json);
    ViewState state;
    budgetedExpansion(store, store.root(), state);
    EXPECT_EQ(state.expanded.size(), 5000u); // each level costs one child
    // Every level but the innermost has one child and the root itself is not counted, hence depth
    // − 1.
    EXPECT_EQ(descendantCount(store, store.root(), 1000000), std::size_t(depth - 1));
    // Full expansion stops at a fixed depth: a render names every drawn element by its path
    // key, so drawing every level of such a document would need memory quadratic in its depth.
    ViewState all;
    EXPECT_EQ(fullExpansion(store, {}, all), 0u);
    EXPECT_EQ(all.expanded.size(), 10000u + 1u); // the start and 10,000 levels below it
    // Collapsing the root clears all 10,000 levels in one call.
    collapseChildren(all, store, store.root());
    EXPECT_EQ(all.expanded.size(), 1u);
}

TEST(GridModel, PlainLocaleGroupsDigits)
{
    const PlainTextLocale& locale = PlainTextLocale::instance();
    // Digits group in threes from the right with commas; numbers under 1,000 stay as they are.
    EXPECT_EQ(locale.groupDigits(0), "0");
    EXPECT_EQ(locale.groupDigits(999), "999");
    EXPECT_EQ(locale.groupDigits(1000), "1,000");
    EXPECT_EQ(locale.groupDigits(1234567), "1,234,567");
}

} // namespace
} // namespace zendrel
