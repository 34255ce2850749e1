// The lines of the tree: depth-first from the root, chunk lines for containers of more than 1000
// children, and toggling that keeps the state of what lies below.
#include "support/parse_json.h"
#include "tests/view_state_keys.h"
#include "tables/text_locale.h"
#include "views/tree_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zendrel {
namespace {

using testing::parseJson;

// Each line as "{depth} {label}" ("$" for the root).
std::vector<std::string> described(const DocumentStore& store, const TreeLines& lines)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TreeLine& line = lines[i];
        const std::string label = line.kind == TreeLine::Kind::Root ? "$" : TreeLines::label(store, line, PlainTextLocale::instance());
        out.push_back(std::to_string(line.depth) + " " + label);
    }
    return out;
}

TEST(TreeLines, ANewStateShowsTheRootAloneAndExpandingOpensOneContainerAtATime)
{
    const DocumentStore store = parseJson(R"({"first name": "Ada", "tags": ["x", "y"], "o": {"k": {"deep": 1}}})");
    ViewState state;
    TreeLines lines;
    lines.build(store, state);
    EXPECT_EQ(described(store, lines), std::vector<std::string>{"0 $"});

    state.expanded.insert(store.root());
    lines.build(store, state);
    // Members in key order (here the order of the text), labelled by their keys verbatim;
    // collapsed containers stay one line.
    EXPECT_EQ(described(store, lines), (std::vector<std::string>{"0 $", "1 first name", "1 tags", "1 o"}));

    state.expanded.insert(test_keys::idOf(store, R"(["o","k"])")); // below a collapsed container
    state.expanded.insert(test_keys::idOf(store, R"(["tags"])"));
    lines.build(store, state);
    EXPECT_EQ(described(store, lines), (std::vector<std::string>{"0 $", "1 first name", "1 tags", "2 0", "2 1", "1 o"}));
    // Opening o shows k as it was left: expanded.
    state.expanded.insert(test_keys::idOf(store, R"(["o"])"));
    lines.build(store, state);
    EXPECT_EQ(described(store, lines),
              (std::vector<std::string>{"0 $", "1 first name", "1 tags", "2 0", "2 1", "1 o", "2 k", "3 deep"}));
    EXPECT_TRUE(TreeLines::isOpen(store, state, lines[6]));
    EXPECT_FALSE(TreeLines::toggles(store, lines[7])) << "a scalar has no twist";
}

TEST(TreeLines, AContainerOfMoreThanAThousandChildrenShowsChunkLines)
{
    std::string json = "[";
    for (int i = 0; i < 2500; ++i)
        json += (i ? "," : "") + std::to_string(i);
    const DocumentStore store = parseJson(json + "]");
    ViewState state;
    state.expanded.insert(store.root());
    TreeLines lines;
    lines.build(store, state);
    EXPECT_EQ(described(store, lines),
              (std::vector<std::string>{"0 $", "1 [0 \xE2\x80\xA6 999]", "1 [1,000 \xE2\x80\xA6 1,999]",
                                        "1 [2,000 \xE2\x80\xA6 2,499]"}));
    ASSERT_TRUE(lines[1].isChunk());
    EXPECT_EQ(lines[1].node, store.root());

    state.expandedChunks.insert(store.root(), 0);
    lines.build(store, state);
    ASSERT_EQ(lines.size(), 4u + 1000u);
    // The items of an open chunk lie one step deeper than the chunk lines.
    EXPECT_EQ(described(store, lines)[2], "2 0");
    EXPECT_EQ(described(store, lines)[1001], "2 999");
    EXPECT_EQ(described(store, lines)[1002], "1 [1,000 \xE2\x80\xA6 1,999]");
    EXPECT_TRUE(TreeLines::isOpen(store, state, lines[1]));
}

TEST(TreeLines, AnExpandedTreeTenThousandLevelsDeepIsBuiltWithoutRecursion)
{
    const int depth = 10000;
    const DocumentStore store = parseJson(std::string(depth, '[') + std::string(depth, ']'));
    ViewState state;
    NodeId node = store.root();
    for (int i = 0; i < depth; ++i) {
        state.expanded.insert(node);
        if (store.size(node) == 0)
            break;
        node = store.child(node, 0);
    }
    TreeLines lines;
    lines.build(store, state);
    ASSERT_EQ(lines.size(), std::size_t(depth));
    EXPECT_EQ(lines[depth - 1].depth, std::uint32_t(depth - 1));
}

} // namespace
} // namespace zendrel
