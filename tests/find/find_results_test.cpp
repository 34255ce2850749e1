// How a bar's report changes a tab's search and query results, its current match and the grid's
// filter record: every rule as a table of cases over real results.
#include "find/find_results.h"

#include "find_fixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace zendrel::testing {
namespace {

// The result a grid filter record was built from, or none.
enum class Filter { None, Search, Query };

// One rule: the tab's state before, the report applied, and the filter and current match expected
// after. kCases fills it positionally, so the field order is part of each case.
struct ReportCase {
    const char* name;
    // Before.
    bool search = false, query = false, filterOn = false;
    Filter filter = Filter::None;
    // The report.
    FindReport::Kind kind = FindReport::Kind::SearchResult;
    // Ignored for FilterSwitch reports.
    bool withResult = false; // SearchResult, QueryResult: a result, or none
    // Only read for FilterSwitch reports.
    bool switchOn = false;   // FilterSwitch
    // After.
    Filter expected = Filter::None;
    // False means the report must reset the current match to -1 and drop its path key.
    bool currentKept = false;
};

// Each name also becomes the test name once everything but letters and digits is stripped, so the
// names must stay distinct after stripping.
const ReportCase kCases[] = {
    {"a search result with the filter off filters nothing", false, false, false, Filter::None,
     FindReport::Kind::SearchResult, true, false, Filter::None},
    {"a search result with the filter on filters by it", false, false, true, Filter::None,
     FindReport::Kind::SearchResult, true, false, Filter::Search},
    {"no search result drops the search filter", true, false, true, Filter::Search,
     FindReport::Kind::SearchResult, false, false, Filter::None},
    {"a search result leaves the query's filter while a query result is in force", false, true, false, Filter::Query,
     FindReport::Kind::SearchResult, true, false, Filter::Query},
    {"a search result with the filter on takes over from a query's filter", false, true, true, Filter::Query,
     FindReport::Kind::SearchResult, true, false, Filter::Search},
    {"ticking the filter filters by the search result and keeps the current match", true, false, false, Filter::None,
     FindReport::Kind::FilterSwitch, false, true, Filter::Search, true},
    {"unticking the filter shows every row again", true, false, true, Filter::Search,
     FindReport::Kind::FilterSwitch, false, false, Filter::None, true},
    {"ticking the filter without a search result filters nothing", false, false, false, Filter::None,
     FindReport::Kind::FilterSwitch, false, true, Filter::None, true},
    {"unticking the filter leaves a query's filter", false, true, true, Filter::Query,
     FindReport::Kind::FilterSwitch, false, false, Filter::Query, true},
    {"a query result always filters, with subtrees", false, false, false, Filter::None,
     FindReport::Kind::QueryResult, true, false, Filter::Query},
    {"a query result filters even with the search filter on", true, false, true, Filter::Search,
     FindReport::Kind::QueryResult, true, false, Filter::Query},
    {"no query result drops the query's filter", false, true, false, Filter::Query,
     FindReport::Kind::QueryResult, false, false, Filter::None},
    {"no query result gives the filter back to the search filter that is on", true, true, true, Filter::Query,
     FindReport::Kind::QueryResult, false, false, Filter::Search},
};

class ApplyFindReport : public ::testing::TestWithParam<ReportCase> {
protected:
    // Searching "x" matches only a's value and the query $.b only b, so a filter record can be
    // traced back to the result it came from.
    ApplyFindReport() : store(load(R"({"a": "x", "b": "y"})")) {}

    FilterPtr filterOfKind(Filter kind) const
    {
        switch (kind) {
        // Search filters are built without subtrees and query filters with them; kindOf tells them
        // apart by that flag as well as by what they match.
        case Filter::Search: return filterOf(searchResult, false);
        case Filter::Query: return filterOf(queryResult, true);
        case Filter::None: break;
        }
        return nullptr;
    }
    // A filter matching a but not b without subtrees is the search's; one matching b but not a
    // with subtrees is the query's. Anything else fails the test.
    Filter kindOf(const FilterPtr& filter) const
    {
        if (!filter)
            return Filter::None;
        const NodeId a = *store.member(store.root(), "a");
        const NodeId b = *store.member(store.root(), "b");
        if (filter->isMatch(a) && !filter->isMatch(b) && !filter->subtrees())
            return Filter::Search;
        if (filter->isMatch(b) && !filter->isMatch(a) && filter->subtrees())
            return Filter::Query;
        ADD_FAILURE() << "a filter record of neither result";
        return Filter::None;
    }

    DocumentStore store;
    // Members initialise in declaration order, so store is loaded before both results are run over
    // it.
    MatchSetPtr searchResult = runSearch(store, "x");
    MatchSetPtr queryResult = runQuery(store, "$.b");
};

TEST_P(ApplyFindReport, ReportChangesResultsAndFilter)
{
    const ReportCase& c = GetParam();
    FindResults results;
    results.searchResult = c.search ? searchResult : nullptr;
    results.queryResult = c.query ? queryResult : nullptr;
    results.filterOn = c.filterOn;
    // Every case starts at current match 0 with a's path key, so whether they survive shows
    // whether the report kept the current match.
    results.currentMatch = 0;
    results.currentMatchPk = R"(["a"])";
    FilterPtr filter = filterOfKind(c.filter);

    FindReport report;
    switch (c.kind) {
    case FindReport::Kind::SearchResult: report = FindReport::search(c.withResult ? searchResult : nullptr); break;
    case FindReport::Kind::QueryResult: report = FindReport::query(c.withResult ? queryResult : nullptr); break;
    case FindReport::Kind::FilterSwitch: report = FindReport::filterSwitch(c.switchOn); break;
    }
    // May replace filter through the reference as well as change results.
    applyFindReport(results, report, filter);

    EXPECT_EQ(kindOf(filter), c.expected);
    if (c.kind == FindReport::Kind::SearchResult) {
        EXPECT_EQ(results.searchResult, c.withResult ? searchResult : nullptr);
    } else if (c.kind == FindReport::Kind::QueryResult) {
        EXPECT_EQ(results.queryResult, c.withResult ? queryResult : nullptr);
    } else {
        EXPECT_EQ(results.filterOn, c.switchOn);
    }
    EXPECT_EQ(results.currentMatch, c.currentKept ? 0 : -1);
    // The current match and its key are kept or cleared together.
    EXPECT_EQ(results.currentMatchPk.has_value(), c.currentKept);
}

// Keeps only letters and digits of each case's name, since gtest test names allow no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Rules, ApplyFindReport, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReportCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

// stepped() prefers the search result over the query result when both exist, and returns null when
// neither does.
TEST(FindResults, SteppingGoesThroughTheSearchResultBeforeTheQueryResult)
{
    DocumentStore store = load(R"({"a": "x", "b": "y"})");
    FindResults results;
    EXPECT_EQ(results.stepped(), nullptr);
    results.queryResult = runQuery(store, "$.b");
    EXPECT_EQ(results.stepped(), results.queryResult);
    results.searchResult = runSearch(store, "x");
    EXPECT_EQ(results.stepped(), results.searchResult);
}

} // namespace
} // namespace zendrel::testing
