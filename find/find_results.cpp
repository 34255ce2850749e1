#include "find/find_results.h"

namespace zendrel {

namespace {

class MatchFilter final : public FilterRecord {
public:
    MatchFilter(MatchSetPtr result, bool subtrees) : m_result(std::move(result)), m_subtrees(subtrees) {}
    bool isMatch(NodeId n) const override { return m_result->isMatch(n); }
    bool isAncestor(NodeId n) const override { return m_result->isAncestor(n); }
    bool subtrees() const override { return m_subtrees; }

private:
    MatchSetPtr m_result;
    bool m_subtrees;
};

void resetCurrent(FindResults& results)
{
    results.currentMatch = -1;
    results.currentMatchPk.reset();
}

// The search result's filter while the switch is on; else none, unless a query result filters.
void filterBySearch(const FindResults& results, FilterPtr& gridFilter)
{
    if (results.filterOn && results.searchResult)
        gridFilter = filterOf(results.searchResult, false);
    else if (!results.queryResult)
        gridFilter.reset();
}

} // namespace

FilterPtr filterOf(MatchSetPtr result, bool subtrees)
{
    if (!result)
        return nullptr;
    return std::make_shared<MatchFilter>(std::move(result), subtrees);
}

void applyFindReport(FindResults& results, const FindReport& report, FilterPtr& gridFilter)
{
    switch (report.kind) {
    case FindReport::Kind::SearchResult:
        results.searchResult = report.result;
        resetCurrent(results);
        filterBySearch(results, gridFilter);
        break;
    case FindReport::Kind::FilterSwitch:
        results.filterOn = report.filterOn;
        filterBySearch(results, gridFilter);
        break;
    case FindReport::Kind::QueryResult:
        results.queryResult = report.result;
        resetCurrent(results);
        // Without a query result the search filter takes over again (a record kept from the
        // query would go on hiding rows for a result no longer in force).
        if (results.queryResult)
            gridFilter = filterOf(results.queryResult, true);
        else
            filterBySearch(results, gridFilter);
        break;
    }
}

} // namespace zendrel
