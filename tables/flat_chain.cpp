#include "tables/flat_chain.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace zendrel {

namespace {

// Nodes first .. first + count - 1: the elements of one array, stored side by side.
struct Range {
    NodeId first;
    std::uint32_t count;
};

// Relative paths of object keys, each named by an id; 0 is the empty path.
class RelTrie {
public:
    std::uint32_t child(std::uint32_t rel, KeyId key)
    {
        auto [it, added] = m_edges.try_emplace(std::uint64_t(rel) << 32 | key, std::uint32_t(m_nodes.size()));
        if (added) m_nodes.push_back({rel, key});
        return it->second;
    }
    std::vector<KeyId> keys(std::uint32_t rel) const
    {
        std::vector<KeyId> keys;
        for (; rel != 0; rel = m_nodes[rel].first) keys.push_back(m_nodes[rel].second);
        return {keys.rbegin(), keys.rend()};
    }

private:
    std::vector<std::pair<std::uint32_t, KeyId>> m_nodes{{0, kNoKey}}; // parent, key
    std::unordered_map<std::uint64_t, std::uint32_t> m_edges;
};

struct Candidate {
    std::uint32_t rel;
    std::vector<Range> items; // the elements it leads to, item by item
    std::uint64_t count = 0;
};

// The candidates of every item, in collection order, each with the elements it leads to: a
// candidate leads to an array in an item exactly when the walk through its objects meets one.
std::vector<Candidate> collectCandidates(const DocumentStore& store, const std::vector<Range>& items, RelTrie& trie)
{
    std::vector<Candidate> candidates;
    std::unordered_map<std::uint32_t, std::uint32_t> byRel;
    auto add = [&](std::uint32_t rel, NodeId array) {
        auto [it, added] = byRel.try_emplace(rel, std::uint32_t(candidates.size()));
        if (added) candidates.push_back({rel, {}, 0});
        Candidate& c = candidates[it->second];
        if (std::size_t n = store.size(array)) {
            c.items.push_back({store.child(array, 0), std::uint32_t(n)});
            c.count += n;
        }
    };
    struct Open {
        NodeId object;
        std::uint32_t rel;
        std::uint32_t next;
    };
    std::vector<Open> stack;
    for (const Range& range : items) {
        for (std::uint32_t i = 0; i < range.count; ++i) {
            NodeId item = range.first + i;
            ValueKind kind = store.kind(item);
            if (kind == ValueKind::Array) add(0, item);
            if (kind != ValueKind::Object) continue;
            stack.push_back({item, 0, 0});
            while (!stack.empty()) {
                Open& top = stack.back();
                if (top.next == store.size(top.object)) {
                    stack.pop_back();
                    continue;
                }
                NodeId member = store.child(top.object, top.next++);
                ValueKind memberKind = store.kind(member);
                if (memberKind == ValueKind::Array) add(trie.child(top.rel, store.keyId(member)), member);
                else if (memberKind == ValueKind::Object)
                    stack.push_back({member, trie.child(top.rel, store.keyId(member)), 0}); // `top` dies here
            }
        }
    }
    return candidates;
}

struct ChainNode {
    std::uint32_t rel;
    std::uint64_t items; // at the level the link leads to
    std::int32_t next;   // the rest of the chain, -1 for none
};

struct Frame {
    std::vector<Candidate> candidates;
    std::size_t next = 0;
    std::int32_t bestChain = -1;
    std::uint64_t bestWeight = 0;
    bool haveBest = false;
};

} // namespace

FlatChainChoice chooseFlatChain(const DocumentStore& store)
{
    FlatChainChoice choice;
    if (store.valueCount() == 0) return choice;
    RelTrie trie;
    std::vector<ChainNode> nodes;
    std::vector<Frame> stack;
    Frame root;
    root.candidates = collectCandidates(store, {{store.root(), 1}}, trie);
    if (root.candidates.empty()) return choice;
    stack.push_back(std::move(root));

    // The chain and weight chosen below the candidate a frame is trying.
    std::int32_t doneChain = -1;
    std::uint64_t doneWeight = 0;
    bool done = false;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (done) {
            Candidate& c = top.candidates[top.next++];
            nodes.push_back({c.rel, c.count, doneChain});
            if (!top.haveBest || doneWeight > top.bestWeight) {
                top.haveBest = true;
                top.bestWeight = doneWeight;
                top.bestChain = std::int32_t(nodes.size() - 1);
            }
            done = false;
        }
        if (top.next == top.candidates.size()) {
            doneChain = top.bestChain;
            doneWeight = top.bestWeight;
            done = true;
            stack.pop_back();
            continue;
        }
        Candidate& c = top.candidates[top.next];
        std::vector<Candidate> deeper = collectCandidates(store, c.items, trie);
        std::vector<Range>().swap(c.items); // gathered elements are needed only to find the next level
        if (deeper.empty()) {
            doneChain = -1;
            doneWeight = c.count;
            done = true;
            continue;
        }
        Frame frame;
        frame.candidates = std::move(deeper);
        stack.push_back(std::move(frame)); // `top` and `c` die here
    }
    for (std::int32_t n = doneChain; n >= 0; n = nodes[std::size_t(n)].next) {
        choice.rels.push_back(trie.keys(nodes[std::size_t(n)].rel));
        choice.levelItems.push_back(nodes[std::size_t(n)].items);
    }
    return choice;
}

} // namespace zendrel
