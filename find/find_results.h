#pragma once
// What search and query leave in a tab: the last text-search result and the last structural-query
// result (shared, immutable match sets), the search filter switch and the match the user stepped
// to; and how a bar's report changes them and the grid's filter record.

#include "find/match_set.h"
#include "tables/view_state.h"

#include <memory>
#include <optional>
#include <string>

namespace zendrel {

using FilterPtr = std::shared_ptr<const FilterRecord>;

struct FindResults {
    MatchSetPtr searchResult; // null: none
    MatchSetPtr queryResult;  // null: none
    bool filterOn = false;    // the search bar's "Filter" box
    int currentMatch = -1;    // index into the stepped result; -1 for none
    std::optional<std::string> currentMatchPk;

    // The result stepping goes through: the search result, else the query result (may be null).
    const MatchSetPtr& stepped() const { return searchResult ? searchResult : queryResult; }
};

// What a bar reports about the active tab.
struct FindReport {
    enum class Kind { SearchResult, FilterSwitch, QueryResult };
    Kind kind = Kind::SearchResult;
    MatchSetPtr result;    // SearchResult and QueryResult; null reports that there is none
    bool filterOn = false; // FilterSwitch

    static FindReport search(MatchSetPtr result) { return {Kind::SearchResult, std::move(result), false}; }
    static FindReport filterSwitch(bool on) { return {Kind::FilterSwitch, nullptr, on}; }
    static FindReport query(MatchSetPtr result) { return {Kind::QueryResult, std::move(result), false}; }
};

// The filter record of a result: its matches and their ancestors, each match standing for its
// whole subtree when `subtrees` (a query).
FilterPtr filterOf(MatchSetPtr result, bool subtrees);

// Applies `report` to the tab's results and to the grid's filter record `gridFilter`: a new
// search or query result resets the current match; a query result always filters (subtrees); a
// search result filters while the switch is on; a report that leaves no filter to show drops the
// record unless a query result is still in force; when the query result goes, the search filter
// takes over again if it is on.
void applyFindReport(FindResults& results, const FindReport& report, FilterPtr& gridFilter);

} // namespace zendrel
