#include "find/find_run.h"

#include "find_fixture.h"

#include <gtest/gtest.h>

#include <chrono>

namespace zendrel {
namespace {

using testing::keysOf;
using testing::load;

std::string longArray(int zeros, const std::string& last)
{
    std::string doc = "[[";
    for (int i = 0; i < zeros; ++i) doc += "0,";
    return doc + last + "]]";
}

TEST(FindRun, StepsByTime)
{
    DocumentStore store = load(longArray(50000, "7"));
    const MatchSetPtr expected = testing::runSearch(store, "7");
    ASSERT_EQ(expected->size(), 1u);

    // A deadline already past: every step stops at the first pause point.
    SearchRun paced(store, "7");
    int steps = 1;
    while (!paced.step(RunClock::now())) {
        ++steps;
        EXPECT_EQ(paced.workItems() % kPauseInterval, 0u);
        EXPECT_FALSE(paced.done());
        EXPECT_EQ(paced.progress().done, paced.workItems());
    }
    EXPECT_EQ(steps, int(store.valueCount() / kPauseInterval) + 1);
    EXPECT_EQ(keysOf(store, *paced.result()), keysOf(store, *expected));
    EXPECT_EQ(paced.progress().done, store.valueCount());
    EXPECT_EQ(paced.progress().total, store.valueCount()); // a search visits every value once
    EXPECT_TRUE(paced.step(RunClock::now())); // stays finished

    // A deadline far away: one step to the end.
    SearchRun whole(store, "7");
    EXPECT_TRUE(whole.step(RunClock::now() + std::chrono::hours(1)));
    EXPECT_EQ(keysOf(store, *whole.result()), keysOf(store, *expected));

    QueryRun query(store, parseQuery(std::string_view("$[0][*]")).value());
    EXPECT_FALSE(query.step(RunClock::now()));
    EXPECT_EQ(query.progress().total, 0u); // a query cannot tell its work beforehand
    EXPECT_TRUE(query.step(RunClock::now() + std::chrono::hours(1)));
    EXPECT_EQ(query.result()->size(), 10000u);
}

// Loops that yield no work item pause too: a predicate path's `[*]` over a long array, and
// hanging a deep match on the tree of matches. The work items stand still meanwhile.
TEST(FindRun, PredicatePathsAndLongClimbsPause)
{
    struct Case {
        std::string document;
        std::string query; // a search when it does not start with $
        std::vector<std::string> keys;
    };
    const int depth = 100000;
    const std::string deep = std::string(depth, '[') + "{\"x\": 1}" + std::string(depth, ']');
    std::string deepKey = "[";
    for (int i = 0; i < depth; ++i) deepKey += "0,";
    deepKey += "\"x\"]";
    const std::vector<Case> cases = {
        {longArray(200000, "1"), "$[?(@[*] == 1)]", {"[0]"}},
        {longArray(200000, "1"), "$[?(@[*] == 2)]", {}},
        {longArray(200000, "[1]"), "$[?(@[*][*] == 1)]", {"[0]"}},
        {deep, "$..x", {deepKey}},
        {deep, "X", {deepKey}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        DocumentStore store = load(c.document);
        std::unique_ptr<FindRun> run;
        if (c.query.starts_with("$")) run = std::make_unique<QueryRun>(store, parseQuery(std::string_view(c.query)).value());
        else run = std::make_unique<SearchRun>(store, c.query);
        int stillPauses = 0;
        std::uint64_t before = 0;
        while (!run->advance()) {
            if (run->workItems() == before) ++stillPauses;
            before = run->workItems();
        }
        EXPECT_EQ(keysOf(store, *run->result()), c.keys);
        EXPECT_GT(stillPauses, 1);
    }
}

} // namespace
} // namespace zendrel
