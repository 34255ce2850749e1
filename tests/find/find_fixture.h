#pragma once
// Helpers of the find tests: documents from JSON text, runs stepped to their end, and match sets
// as display paths.

#include "find/query_run.h"
#include "find/text_search.h"
#include "support/parse_json.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zendrel::testing {

inline DocumentStore load(std::string_view json) { return parseJson(std::string(json)); }

// Advances the run by `budget` work items at a time until it finishes.
inline MatchSetPtr stepToEnd(FindRun& run, std::size_t budget = kPauseInterval)
{
    while (!run.advance(budget)) {
    }
    return run.result();
}

inline MatchSetPtr runQuery(const DocumentStore& store, std::string_view text, std::size_t budget = kPauseInterval)
{
    QueryParse parsed = parseQuery(text);
    EXPECT_TRUE(parsed) << text << ": " << parsed.error().message;
    if (!parsed) return nullptr;
    QueryRun run(store, parsed.value());
    return stepToEnd(run, budget);
}

inline MatchSetPtr runSearch(const DocumentStore& store, std::string_view text, std::size_t budget = kPauseInterval)
{
    SearchRun run(store, text);
    return stepToEnd(run, budget);
}

inline std::vector<std::string> displayPaths(const DocumentStore& store, const MatchSet& set)
{
    std::vector<std::string> out;
    for (NodeId m : set.matches()) out.push_back(set.displayPath(store, m));
    return out;
}

inline std::vector<std::string> keysOf(const DocumentStore& store, const MatchSet& set)
{
    std::vector<std::string> out;
    for (NodeId m : set.matches()) out.push_back(set.pathKey(store, m));
    return out;
}

// The path keys of the values a match set counts as ancestors (they lie on the way to a match).
inline std::set<std::string> ancestorKeysOf(const DocumentStore& store, const MatchSet& set)
{
    std::set<std::string> out;
    for (NodeId m : set.matches()) {
        const std::vector<NodeId> chain = set.chain(m);
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) out.insert(set.pathKey(store, chain[i]));
    }
    return out;
}

// The sample document of the query language's own examples.
inline constexpr std::string_view kSample =
    R"({"a": {"x": 1, "status": "ok"}, "b": 2, "rows": [{"id": 1, "tag": "t", "status": "E"}, {"id": 5},)"
    R"( {"id": "7", "tags": ["x", "y"]}], "status": "top"})";

} // namespace zendrel::testing
