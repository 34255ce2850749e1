/*
 * Checks MatchPathTexts, which builds key or display path texts for the nodes of a match set,
 * against the set's own pathKey and displayPath. One test asks for every match and ancestor
 * forwards, backwards and repeatedly, each order starting from fresh instances, so texts built
 * from earlier answers must equal whole ones in any order. The other shows that a value outside
 * the match tree gets an empty text without disturbing later answers.
 */
#include "find/match_path_texts.h"

#include "find_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zendrel {
namespace {

using testing::load;

// Every match and ancestor, in match order, backwards and each asked twice: the texts made
// from the previous ones equal the texts made whole.
TEST(MatchPathTexts, AgreeWithWholePathsInAnyOrder)
{
    // Sixty levels of nesting give the matches long ancestor chains to build on.
    const std::string deep = std::string(60, '[') + R"({"x": 1, "y": [2, {"x": 3}]})" + std::string(60, ']');
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string(testing::kSample), "$..*"},
        {std::string(testing::kSample), "$..status"},
        {std::string(testing::kSample), "$"},
        {std::string(testing::kSample), "$..nothing"},
        {R"({"first name": {"a-b": [{"": 1, "ok": {"x y": 2}}]}, "$z": [[3]]})", "$..*"},
        {deep, "$..x"},
        {deep, "$..*"},
    };
    for (const auto& [document, query] : cases) {
        SCOPED_TRACE(query + " in " + document.substr(0, 40));
        DocumentStore store = load(document);
        MatchSetPtr set = testing::runQuery(store, query);
        std::vector<NodeId> asked;
        // Each match is preceded by its chain of ancestors, so shared ancestors are asked several
        // times.
        for (NodeId m : set->matches()) {
            const std::vector<NodeId> chain = set->chain(m);
            asked.insert(asked.end(), chain.begin(), chain.end());
            asked.push_back(m);
        }
        std::vector<NodeId> backwards(asked.rbegin(), asked.rend());
        // Fresh instances for each order, so the backwards pass starts with no earlier texts to
        // reuse.
        for (const std::vector<NodeId>* order : {&asked, &backwards}) {
            MatchPathTexts keys(store, *set, MatchPathTexts::Form::Key);
            MatchPathTexts display(store, *set, MatchPathTexts::Form::Display);
            for (NodeId node : *order) {
                EXPECT_EQ(keys.of(node), set->pathKey(store, node));
                EXPECT_EQ(display.of(node), set->displayPath(store, node));
            }
        }
    }
}

TEST(MatchPathTexts, AValueOffTheTreeHasNoText)
{
    DocumentStore store = load(testing::kSample);
    MatchSetPtr set = testing::runQuery(store, "$.a.x");
    MatchPathTexts keys(store, *set, MatchPathTexts::Form::Key);
    EXPECT_EQ(keys.of(set->matches()[0]), R"(["a","x"])");
    // b's value is neither a match nor an ancestor of one, so it gets an empty text, and the
    // repeated query afterwards shows the match's text is unaffected.
    EXPECT_EQ(keys.of(*store.valueAt({PathSegment::ofKey("b")})), "");
    EXPECT_EQ(keys.of(set->matches()[0]), R"(["a","x"])");
    // The root lies on every match's chain, and its key is the empty path.
    EXPECT_EQ(keys.of(store.root()), "[]");
}

} // namespace
} // namespace zendrel
