#pragma once
// Real search and query results over a document, for tests that need a result to show.

#include "find/query_run.h"
#include "find/text_search.h"

#include <gtest/gtest.h>

#include <string_view>

namespace zendrel::testing {

inline MatchSetPtr searchOf(const DocumentStore& store, std::string_view text)
{
    SearchRun run(store, text);
    return run.runToEnd();
}

inline MatchSetPtr queryOf(const DocumentStore& store, std::string_view text)
{
    QueryParse parsed = parseQuery(text);
    EXPECT_TRUE(parsed) << text;
    if (!parsed)
        return nullptr;
    QueryRun run(store, parsed.value());
    return run.runToEnd();
}

} // namespace zendrel::testing
