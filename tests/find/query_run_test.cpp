/*
 * Runs parsed queries over loaded documents and checks the match sets they produce. It checks
 * acceptance order, displayed paths and keys, type-strict comparisons, and the ancestor, chain and
 * parent bookkeeping kept beside the matches. It also checks the 10000-match cap with its overflow
 * flag and pausing. A QueryRun is advanced in budgeted steps until advance returns true. Its keys,
 * node order and overflow are compared with the plain evaluation in reference_find.h on random
 * trees at several budgets.
 */
#include "find/query_run.h"

#include "find_fixture.h"
#include "reference_find.h"

#include <gtest/gtest.h>

#include <random>

namespace zendrel {
namespace {

using testing::displayPaths;
using testing::keysOf;
using testing::load;
using testing::runQuery;
using Paths = std::vector<std::string>;

TEST(QueryRun, MatchOrderOfTheSampleDocument)
{
    DocumentStore store = load(testing::kSample);
    struct Case {
        std::string query;
        Paths matches;
    };
    // At each node the matches of the current segment come first, then the subtrees of its
    // container children in turn. So $..* lists a, b, rows and status before anything below a.
    // Negative indices count from the end: rows has three elements, so -1 is rows[2] and -4 is out
    // of range. 2.0 and 1e0 act as 2 and 1, while 1e300 selects nothing. Arrays have no length
    // member. A != between a number and a string is false, not true.
    const std::vector<Case> cases = {
        {"$..status", {"status", "a.status", "rows[0].status"}},
        {"$..*",
         {"a", "b", "rows", "status", "a.x", "a.status", "rows[0]", "rows[1]", "rows[2]", "rows[0].id", "rows[0].tag",
          "rows[0].status", "rows[1].id", "rows[2].id", "rows[2].tags", "rows[2].tags[0]", "rows[2].tags[1]"}},
        {"$.rows[?(@.id>3)]", {"rows[1]"}},
        {"$.rows[?(@.id!=\"7\")]", {}},
        {"$.rows[?(@.id!=5)]", {"rows[0]"}},
        {"$.rows[?(@.tags[*]==\"y\")]", {"rows[2]"}},
        {"$.rows[?(@.tag)]", {"rows[0]"}},
        {"$", {"$"}},
        {"$.rows[-1]", {"rows[2]"}},
        {"$.rows[-3].id", {"rows[0].id"}},
        {"$.rows[-4]", {}},
        {"$.rows[9]", {}},
        {"$.rows[2.0].tags[1e0]", {"rows[2].tags[1]"}},
        {"$.rows[-0]", {"rows[0]"}},
        {"$.rows[1e300]", {}},
        {"$.rows[-1e300]", {}},
        {"$.rows.length", {}},
        {"$.rows['0']", {}},
        {"$[0]", {}},
        {"$.a.x.y", {}},
        {"$..[0]", {"rows[0]", "rows[2].tags[0]"}},
        {"$..rows[*].id", {"rows[0].id", "rows[1].id", "rows[2].id"}},
        {"$..[?(@.id)]", {"rows[0]", "rows[1]", "rows[2]"}},
        {"$..*..*",
         {"a.x", "a.status", "rows[0]", "rows[1]", "rows[2]", "rows[0].id", "rows[0].tag", "rows[0].status",
          "rows[1].id", "rows[2].id", "rows[2].tags", "rows[2].tags[0]", "rows[2].tags[1]"}},
    };
    for (const Case& c : cases) {
        MatchSetPtr result = runQuery(store, c.query);
        ASSERT_TRUE(result) << c.query;
        EXPECT_EQ(displayPaths(store, *result), c.matches) << c.query;
        // None of these comes near the cap, so overflow stays false.
        EXPECT_FALSE(result->overflow());
    }
}

// Quoted names select only object members and numbers select only array elements, even when a key
// is made of digits.
TEST(QueryRun, IndicesAndMembersAreKeptApart)
{
    DocumentStore store = load(R"({"0": "member", "list": [10, 11], "m": {"0": "x", "1": "y"}})");
    // A member whose key looks like an index is displayed in quoted bracket form, ["0"], so it
    // cannot be read as [0].
    EXPECT_EQ(displayPaths(store, *runQuery(store, "$['0']")), Paths{"[\"0\"]"});
    EXPECT_EQ(displayPaths(store, *runQuery(store, "$[0]")), Paths{});
    EXPECT_EQ(displayPaths(store, *runQuery(store, "$.m[1]")), Paths{});
    EXPECT_EQ(displayPaths(store, *runQuery(store, "$.list[1]")), Paths{"list[1]"});
    EXPECT_EQ(displayPaths(store, *runQuery(store, "$.missing")), Paths{});
}

TEST(QueryRun, ComparisonsAreTypeStrict)
{
    DocumentStore store = load(R"([
        {"v": 7}, {"v": "7"}, {"v": true}, {"v": "true"}, {"v": null}, {"v": -0.0}, {"v": 0},
        {"v": "abc"}, {"v": "ab"}, {"v": "b"}, {"v": [7]}, {"v": {"x": 7}}, {"v": 1e400}, {"v": false},
        {"v": "\uE000"}, {"v": "\ud83d\ude00"}, {}
    ])");
    struct Case {
        std::string filter;
        std::vector<int> rows;
    };
    // Row 0 is 7, 1 is "7", 5 is -0.0, 12 is 1e400 (infinity) and 16 has no v. Equality and
    // ordering need both sides of one kind. Null equals only null, so != null matches nothing, and
    // containers never compare. -0 equals 0. Strings order as UTF-16, so "7", "abc" and "ab" sort
    // below "b". A bare @.v tests existence, so every row except 16 passes. @[*] on a row yields v
    // itself, which equals 7 only in row 0.
    const std::vector<Case> cases = {
        {"@.v == 7", {0}},
        {"@.v == \"7\"", {1}},
        {"@.v != \"7\"", {3, 7, 8, 9, 14, 15}},
        {"@.v != 7", {5, 6, 12}},
        {"@.v != null", {}},
        {"@.v == null", {4}},
        {"@.v == true", {2}},
        {"@.v != true", {13}},
        {"@.v == 'true'", {3}},
        {"@.v == 0", {5, 6}},
        {"@.v == -0", {5, 6}},
        {"@.v > 5", {0, 12}},
        {"@.v >= 1e400", {12}},
        {"@.v < 1", {5, 6}},
        {"@.v < \"b\"", {1, 7, 8}},
        {"@.v <= \"ab\"", {1, 8}},
        {"@.v > 'ab'", {3, 7, 9, 14, 15}},
        {"@.v > true", {}},
        {"@.v < null", {}},
        {"@.v >= null", {}},
        {"@.v < '\uE000'", {1, 3, 7, 8, 9, 15}}, // UTF-16 order: a surrogate pair sorts below U+E000
        {"@.v", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"@.v.x", {11}},
        {"@.v[0] == 7", {10}},
        {"@.v[*] == 7", {10, 11}},
        {"@[*] == 7", {0}},
    };
    for (const Case& c : cases) {
        // Each filter is wrapped as $[?(...)] over the root array, and the expected row numbers
        // become paths like [3].
        std::string query = "$[?(" + c.filter + ")]";
        Paths expected;
        for (int r : c.rows) expected.push_back("[" + std::to_string(r) + "]");
        EXPECT_EQ(displayPaths(store, *runQuery(store, query)), expected) << query;
    }
}

TEST(QueryRun, FiltersOnScalarsAndTheChildItself)
{
    // @ is the element itself, so @ > 5 keeps 7 and 6 but neither the string "9" nor the 8 inside
    // an array. @[0] holds only for the nested array, and @.a only for the object.
    DocumentStore store = load(R"([1, 7, "9", 6, true, null, [8], {"a": 9}, 5])");
    EXPECT_EQ(displayPaths(store, *runQuery(store, "$[?(@)]")).size(), 9u);
    EXPECT_EQ(displayPaths(store, *runQuery(store, "$[?(@ > 5)]")), (Paths{"[1]", "[3]"}));
    EXPECT_EQ(displayPaths(store, *runQuery(store, "$[?(@[0])]")), Paths{"[6]"});
    EXPECT_EQ(displayPaths(store, *runQuery(store, "$[?(@.a)]")), Paths{"[7]"});
    EXPECT_EQ(displayPaths(store, *runQuery(store, "$[0][?(@)]")), Paths{}); // a scalar selects nothing
}

TEST(QueryRun, AncestorsAndNodesOfTheMatches)
{
    DocumentStore store = load(testing::kSample);
    // Looks a node up in the store by its path key.
    auto at = [&](std::string_view key) { return *store.valueAt(*pathFromKey(key)); };
    MatchSetPtr result = runQuery(store, "$..status");
    EXPECT_EQ(keysOf(store, *result), (Paths{R"(["status"])", R"(["a","status"])", R"(["rows",0,"status"])"}));
    EXPECT_EQ(testing::ancestorKeysOf(store, *result), (std::set<std::string>{"[]", R"(["a"])", R"(["rows"])", R"(["rows",0])"}));
    for (std::string key : {"[]", R"(["a"])", R"(["rows"])", R"(["rows",0])"}) {
        EXPECT_TRUE(result->isAncestor(at(key))) << key;
        EXPECT_FALSE(result->isMatch(at(key))) << key;
    }
    for (std::string key : {R"(["status"])", R"(["rows",1])", R"(["rows",0,"id"])", R"(["b"])"})
        EXPECT_FALSE(result->isAncestor(at(key))) << key;
    // The three status matches have the root, a, rows and rows[0] as ancestors: four in all.
    EXPECT_EQ(result->ancestorCount(), 4u);
    for (NodeId m : result->matches()) {
        // path() rebuilds each match's route, which must lead back to the same node; chain runs
        // from the root first to the match last.
        EXPECT_EQ(store.valueAt(result->path(store, m)), std::optional<NodeId>(m));
        EXPECT_TRUE(result->isMatch(m));
        EXPECT_EQ(result->chain(m).front(), store.root());
        EXPECT_EQ(result->chain(m).back(), m);
    }
    // The chain and the parent of a value that is neither a match nor an ancestor are empty.
    EXPECT_TRUE(result->chain(at(R"(["rows",1])")).empty());
    // parent is known only for nodes the result holds, and the root has none.
    EXPECT_FALSE(result->parent(at(R"(["rows",1])")));
    EXPECT_FALSE(result->parent(store.root()));
    EXPECT_EQ(result->parent(at(R"(["rows",0,"status"])")), std::optional<NodeId>(at(R"(["rows",0])")));
    EXPECT_EQ(result->displayPath(store, at(R"(["rows",0])")), "rows[0]");

    // A match's own key is an ancestor only below another match; the root alone has none.
    MatchSetPtr nested = runQuery(store, "$..[?(@.x)]");
    EXPECT_EQ(keysOf(store, *nested), Paths{R"(["a"])"});
    MatchSetPtr both = runQuery(store, "$..*");
    // Under $..*, tags is a match and, because it holds further matches, also an ancestor; its
    // elements are matches only.
    EXPECT_TRUE(both->isAncestor(at(R"(["rows",2,"tags"])")));
    EXPECT_TRUE(both->isMatch(at(R"(["rows",2,"tags"])")));
    EXPECT_FALSE(both->isAncestor(at(R"(["rows",2,"tags",0])")));
    // $ matches the root alone, so no ancestors are recorded, and the root displays as $.
    MatchSetPtr root = runQuery(store, "$");
    EXPECT_EQ(keysOf(store, *root), Paths{"[]"});
    EXPECT_EQ(root->ancestorCount(), 0u);
    EXPECT_FALSE(root->isAncestor(store.root()));
    EXPECT_EQ(root->displayPath(store, store.root()), "$");
}

// A document whose every array holds `width` elements, `depth` levels deep, objects and
// arrays alternating, with scalars of every kind at the leaves.
std::string treeDocument(int depth, int width, std::mt19937& random)
{
    std::string out;
    std::vector<std::pair<int, int>> open; // (level, children written)
    auto leaf = [&] {
        // Ten leaf texts, empty containers among them, picked by the generator.
        static const char* leaves[] = {"1", "-2.5", "\"x\"", "\"status\"", "true", "null", "7", "\"7\"", "{}", "[]"};
        return leaves[random() % 10];
    };
    out += "[";
    open.push_back({0, 0});
    // Built with an explicit stack of open containers, so document depth never deepens the call
    // stack.
    while (!open.empty()) {
        auto& [level, written] = open.back();
        // Even levels are arrays and odd levels objects; the root, at level 0, is an array.
        bool object = level % 2 == 1;
        if (written == width) {
            out += object ? "}" : "]";
            open.pop_back();
            continue;
        }
        // written is incremented here, so the first child gets no comma and object keys are
        // numbered from 1, as in k1 or x2.
        if (written++) out += ",";
        if (object) out += std::string("\"") + "kx"[random() % 2] + std::to_string(written) + "\":";
        // Below the last level, two draws in three open a container and the rest write a leaf.
        if (level + 1 < depth && random() % 3 != 0) {
            out += (level + 1) % 2 ? "{" : "[";
            open.push_back({level + 1, 0});
        } else {
            out += leaf();
        }
    }
    return out;
}

TEST(QueryRun, AgreesWithThePlainEvaluationWhateverThePauses)
{
    // A fixed seed gives the same six documents on every run.
    std::mt19937 random(7);
    const std::vector<std::string> queries = {
        "$..*", "$..*..*", "$..k1", "$..[0]", "$..[-1]..x2", "$.*.*", "$..[?(@.k1)]", "$..[?(@ == 7)]",
        "$..[?(@.k2 == \"x\")]..*", "$[*][?(@[*])]", "$..[?(@[*][*] > 0)]", "$..*..[0]..*", "$..k1..k2..k3",
        "$[?(@.x1 != null)]", "$..[?(@ >= \"7\")]", "$[1].*..*",
    };
    for (int doc = 0; doc < 6; ++doc) {
        // Depth runs from 4 to 6 and width is 3 or 4 across the documents.
        DocumentStore store = load(treeDocument(4 + doc % 3, 3 + doc % 2, random));
        for (const std::string& text : queries) {
            ParsedQuery query = parseQuery(std::string_view(text)).value();
            // The reference gets a large work limit and must not give up, or its answer would be
            // incomplete.
            reference::Result expected = reference::query(store, query, 5'000'000);
            ASSERT_FALSE(expected.gaveUp);
            // Budgets of 1 and 3 pause after almost every item, while kPauseInterval gives
            // ordinary steps. All must give the same result.
            for (std::size_t budget : {std::size_t(1), std::size_t(3), kPauseInterval}) {
                QueryRun run(store, query);
                std::size_t steps = 0;
                std::uint64_t before = 0;
                while (!run.advance(budget)) {
                    ++steps;
                    // The item a step pauses at is counted by it and handled by the next one.
                    EXPECT_LE(run.workItems() - before, budget + 1);
                    before = run.workItems();
                }
                EXPECT_EQ(keysOf(store, *run.result()), expected.keys) << text << " budget " << budget;
                EXPECT_EQ(run.result()->overflow(), expected.overflow);
                // Node order is compared too, so acceptance order must match the reference, not
                // just the set of matches.
                EXPECT_EQ(run.result()->matches(), expected.nodes);
            }
        }
    }
}

TEST(QueryRun, PausesAtEveryMultipleOfTheInterval)
{
    std::string doc = "[";
    // One flat array of ten thousand zeros.
    for (int i = 0; i < 10000; ++i) doc += (i ? ",0" : "0");
    DocumentStore store = load(doc + "]");
    QueryRun run(store, parseQuery(std::string_view("$[*]")).value());
    EXPECT_FALSE(run.advance());
    EXPECT_EQ(run.workItems(), 4000u); // the 4000th item was counted, and waits for the next step
    EXPECT_FALSE(run.advance());
    EXPECT_EQ(run.workItems(), 8000u);
    EXPECT_TRUE(run.advance());
    // 10001 items: the root plus each of the 10000 elements.
    EXPECT_EQ(run.workItems(), 10001u);
    EXPECT_EQ(run.result()->size(), 10000u);
    EXPECT_FALSE(run.result()->overflow());
    EXPECT_TRUE(run.advance()); // stays finished
}

TEST(QueryRun, StopsAtTheMatchCap)
{
    // Exactly at the cap, one over, and far over. The size is 10000 each time, and overflow is set
    // only when a 10001st match existed.
    for (int n : {10000, 10001, 25000}) {
        std::string doc = "{\"rows\": [";
        for (int i = 0; i < n; ++i) doc += (i ? "," : "") + std::to_string(i);
        DocumentStore store = load(doc + "]}");
        MatchSetPtr result = runQuery(store, "$.rows[*]");
        EXPECT_EQ(result->size(), 10000u);
        EXPECT_EQ(result->overflow(), n > 10000);
        // The kept matches are the first ones in acceptance order, ending at element 9999.
        EXPECT_EQ(result->pathKey(store, result->matches().back()), "[\"rows\",9999]");
        // Paths met twice count once: every element is reached from `..` and from `[*]`.
        MatchSetPtr twice = runQuery(store, "$..*..*");
        EXPECT_EQ(twice->size(), 10000u);
        EXPECT_EQ(twice->overflow(), n > 10000);
    }
}

TEST(QueryRun, DeepDocuments)
{
    const int depth = 100000;
    // 100000 arrays nested inside each other around one object holding x.
    std::string doc = std::string(depth, '[') + "{\"x\": 1}" + std::string(depth, ']');
    DocumentStore store = load(doc);
    MatchSetPtr deep = runQuery(store, "$..x");
    ASSERT_EQ(deep->size(), 1u);
    // The path to x holds 100000 indices plus the name x: depth + 1 segments.
    EXPECT_EQ(deep->path(store, deep->matches()[0]).size(), std::size_t(depth) + 1);
    // The ancestors are the 100000 arrays and the object that holds x.
    EXPECT_EQ(deep->ancestorCount(), std::size_t(depth) + 1);
    EXPECT_TRUE(deep->isAncestor(store.root()));
    EXPECT_TRUE(deep->isAncestor(*store.valueAt(*pathFromKey("[0,0,0]"))));

    // Ten thousand matches, each deeper than the last: a node and a link each are kept, no key.
    MatchSetPtr all = runQuery(store, "$..*");
    EXPECT_EQ(all->size(), 10000u);
    EXPECT_TRUE(all->overflow());
    // Each match is the child of the one before, so the ancestors are the root plus the first 9999
    // matches. The last key is [0,…,0] with 10000 zeros, 9999 commas and two brackets: 20001
    // characters.
    EXPECT_EQ(all->ancestorCount(), 10000u);
    EXPECT_EQ(all->pathKey(store, all->matches().back()).size(), 2u * 10000 + 1);
}

TEST(QueryRun, ManyDescentsAndHugeQueries)
{
    // Work stays within nodes times segments however many `..` there are.
    std::string manyDescents = "$";
    for (int i = 0; i < 20; ++i) manyDescents += "..*";
    // 2000 nested empty arrays, queried with twenty ..* segments and then a name that never
    // occurs.
    DocumentStore shallower = load(std::string(2000, '[') + std::string(2000, ']'));
    QueryRun run(shallower, parseQuery(std::string_view(manyDescents + "..nomatch")).value());
    testing::stepToEnd(run);
    EXPECT_TRUE(run.result()->empty());
    EXPECT_LE(run.workItems(), 2000u * 22u * 2u);

    // A query of a megabyte on a small document.
    std::string huge = "$";
    while (huge.size() < (1u << 20)) huge += "..a";
    DocumentStore small = load(R"({"a": {"a": [{"a": 1}]}})");
    MatchSetPtr none = runQuery(small, huge);
    // The document nests a only three deep, so a query needing far more nested a members cannot
    // match.
    EXPECT_TRUE(none->empty());
}

} // namespace
} // namespace zendrel
