// Tests of the sets View state keeps by NodeId, and of the filter record resolved from path keys.
#include "core/read_document.h"
#include "tables/node_set.h"
#include "tests/view_state_keys.h"
#include "find/find_results.h"
#include "views/view_state_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace zendrel {
namespace {

// forEach yields ids in ascending order, as the expected lists below require, so the result
// compares directly.
std::vector<NodeId> members(const NodeBitSet& set)
{
    std::vector<NodeId> out;
    set.forEach([&](NodeId n) { out.push_back(n); });
    return out;
}

TEST(NodeBitSet, InsertEraseAndContainsAcrossWordEdges)
{
    struct Case { std::vector<NodeId> inserted; std::vector<NodeId> erased; std::vector<NodeId> left; };
    // 63, 64 and 65 straddle a word edge, so inserts and erases there must land in the right word.
    const Case cases[] = {
        {{}, {}, {}},
        {{0}, {}, {0}},
        {{63, 64, 65}, {64}, {63, 65}},
        {{127, 0, 127}, {}, {0, 127}},           // a second insert changes nothing
        {{5}, {6, 100000}, {5}},                 // erasing what is not there, even past the end
        {{1u << 20, 1}, {1}, {1u << 20}},        // far apart
    };
    for (const Case& c : cases) {
        NodeBitSet set;
        for (NodeId n : c.inserted)
            set.insert(n);
        for (NodeId n : c.erased)
            set.erase(n);
        // Duplicates and erased ids are gone, and the rest come out ascending.
        EXPECT_EQ(members(set), c.left);
        EXPECT_EQ(set.size(), c.left.size());
        EXPECT_EQ(set.empty(), c.left.empty());
        for (NodeId n : c.left)
            EXPECT_TRUE(set.contains(n)) << n;
    }
}

TEST(NodeBitSet, AnswersForIdsPastTheEndAndAfterClear)
{
    NodeBitSet set;
    EXPECT_FALSE(set.contains(0));
    EXPECT_FALSE(set.contains(0xFFFFFFFFu));
    // insert returns true only when the id was new; erase below likewise only when it was there.
    EXPECT_TRUE(set.insert(70));
    EXPECT_FALSE(set.insert(70));
    EXPECT_FALSE(set.contains(1u << 20)); // past the words in use
    EXPECT_TRUE(set.erase(70));
    EXPECT_FALSE(set.erase(70));

    set.reserve(1000);
    std::size_t reserved = set.memoryBytes();
    // At least one bit for each id below 1000, 125 bytes.
    EXPECT_GE(reserved, 1000u / 8);
    for (NodeId n = 0; n < 1000; n += 3)
        set.insert(n);
    EXPECT_EQ(set.memoryBytes(), reserved); // inserts below the reserved size never grow it
    set.clear();
    EXPECT_TRUE(set.empty());
    EXPECT_FALSE(set.contains(999));
    EXPECT_TRUE(members(set).empty());
    EXPECT_EQ(set.memoryBytes(), reserved); // clearing keeps the room for the next expansion
}

TEST(NodeBitSet, EqualityIgnoresReservedRoom)
{
    NodeBitSet a, b;
    // a has room for 100000 ids and b none; equality looks only at which ids are in.
    a.reserve(100000);
    a.insert(3);
    b.insert(3);
    EXPECT_EQ(a, b);
    b.insert(99999);
    EXPECT_NE(a, b);
    a.insert(99999);
    EXPECT_EQ(a, b);
    a.erase(3);
    b.erase(3);
    b.erase(99999);
    a.erase(99999);
    // With every id erased, a equals a fresh set whatever room it kept.
    EXPECT_EQ(a, NodeBitSet());
}

TEST(ChunkSet, ChunksOfOneContainerAndOfOthersStayApart)
{
    ChunkSet chunks;
    // Chunks are keyed by the pair of container and start, so start 0 in containers 7 and 8 are
    // two entries.
    EXPECT_TRUE(chunks.insert(7, 0));
    EXPECT_TRUE(chunks.insert(7, 1000));
    EXPECT_FALSE(chunks.insert(7, 1000));
    EXPECT_TRUE(chunks.insert(8, 0));
    EXPECT_TRUE(chunks.insert(0xFFFFFFFEu, 4294966000u)); // the largest start a container can have
    EXPECT_TRUE(chunks.contains(7, 1000));
    EXPECT_FALSE(chunks.contains(7, 2000));
    EXPECT_FALSE(chunks.contains(9, 0));
    EXPECT_TRUE(chunks.contains(0xFFFFFFFEu, 4294966000u));
    EXPECT_EQ(chunks.size(), 4u);

    std::vector<std::pair<NodeId, std::size_t>> seen;
    chunks.forEach([&](NodeId c, std::size_t start) { seen.emplace_back(c, start); });
    // forEach gives no set order, so the pairs are sorted before comparing.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::pair<NodeId, std::size_t>>{{7, 0}, {7, 1000}, {8, 0}, {0xFFFFFFFEu, 4294966000u}}));

    // Removes both chunks of container 7, leaving 8 and the largest pair.
    chunks.eraseContainersIf([](NodeId c) { return c == 7; });
    EXPECT_EQ(chunks.size(), 2u);
    EXPECT_TRUE(chunks.contains(8, 0));
    EXPECT_TRUE(chunks.erase(8, 0));
    EXPECT_FALSE(chunks.erase(8, 0));
    chunks.clear();
    EXPECT_TRUE(chunks.empty());
}

TEST(FilterRecord, ResolvedFromPathKeysAnswersByValue)
{
    ReadResult read = readDocument("f.json", std::string_view(R"({"a":{"b":[1,{"c":2}]},"d":3})"));
    ASSERT_TRUE(read.store);
    const DocumentStore& store = *read.store;
    using test_keys::idOf;
    // Keys that name no value, and a value named twice, are left out; the order is kept.
    MatchSetPtr matches = matchSetFromKeys(
        store, {R"(["d"])", R"(["a","b",1,"c"])", R"(["gone"])", "not a key", R"(["a","b",1,"c"])", R"(["d",0])"});
    // Of six keys two remain: ["gone"] names no value, "not a key" is no key, the repeated c
    // counts once, and ["d",0] indexes into the number 3.
    EXPECT_EQ(matches->matches(), (std::vector<NodeId>{idOf(store, R"(["d"])"), idOf(store, R"(["a","b",1,"c"])")}));
    // Four ancestors: the root, a, b and b[1] above c; the root above d counts once.
    EXPECT_EQ(matches->ancestorCount(), 4u);
    std::shared_ptr<const FilterRecord> f = filterOf(matches, true);
    struct Case { const char* key; bool match; bool ancestor; };
    const Case cases[] = {
        {"[]", false, true},
        {R"(["a"])", false, true},
        {R"(["a","b",1])", false, true},
        {R"(["a","b",1,"c"])", true, false},
        {R"(["a","b",0])", false, false},
        {R"(["d"])", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f->isMatch(idOf(store, c.key)), c.match) << c.key;
        EXPECT_EQ(f->isAncestor(idOf(store, c.key)), c.ancestor) << c.key;
    }
    EXPECT_TRUE(f->subtrees());
    // An id past the store's values answers false.
    EXPECT_FALSE(f->isMatch(NodeId(store.valueCount() + 5))); // an id past the end
    EXPECT_FALSE(nodeAtKey(store, R"(["gone"])"));
    EXPECT_FALSE(nodeAtKey(store, "not a key"));
    EXPECT_EQ(nodeAtKey(store, R"(["a","b",1])"), idOf(store, R"(["a","b",1])"));
}

} // namespace
} // namespace zendrel
