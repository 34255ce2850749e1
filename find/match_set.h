#pragma once
// The result of a structural query or a text search: the matched values in the order the run
// accepted them, the ancestors of all matches, and whether the run stopped at the match cap.
// Immutable once built; shared through MatchSetPtr.
//
// Matches are kept as NodeIds. The store has no parent links, so the set keeps the parent of
// every match and every ancestor: the tree that joins the matches to the root, one entry per
// value on it, however deep the matches lie or however long their keys. Paths and their texts
// are built from it only when asked for.

#include "core/document_store.h"
#include "core/path.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zendrel {

// At most this many distinct matches per run.
inline constexpr std::size_t kMatchCap = 10000;

class MatchSet {
public:
    explicit MatchSet(NodeId root) : m_root(root) {}
    MatchSet(const MatchSet&) = delete;
    MatchSet& operator=(const MatchSet&) = delete;

    // In the order the run accepted them.
    const std::vector<NodeId>& matches() const { return m_matches; }
    std::size_t size() const { return m_matches.size(); }
    bool empty() const { return m_matches.empty(); }
    // True when the run stopped at the match cap.
    bool overflow() const { return m_overflow; }

    bool isMatch(NodeId node) const { return (flagsOf(node) & kMatch) != 0; }
    // A proper ancestor of some match: the root as soon as one match is not the root, a match
    // itself only when it lies above another match.
    bool isAncestor(NodeId node) const { return (flagsOf(node) & kAncestor) != 0; }
    std::size_t ancestorCount() const { return m_ancestorCount; }

    NodeId root() const { return m_root; }
    // The container holding a match or an ancestor; nullopt for the root and for values that are
    // neither.
    std::optional<NodeId> parent(NodeId node) const;
    // The values from the root down to a match or an ancestor, both ends included; empty for
    // a value that is neither.
    std::vector<NodeId> chain(NodeId node) const;

    // The Path of a match or an ancestor in `store` (the store the run walked), and its texts.
    Path path(const DocumentStore& store, NodeId node) const;
    std::string pathKey(const DocumentStore& store, NodeId node) const { return zendrel::pathKey(path(store, node)); }
    std::string displayPath(const DocumentStore& store, NodeId node) const { return zendrel::displayPath(path(store, node)); }

private:
    friend class MatchSetBuilder;
    static constexpr std::uint8_t kMatch = 1;
    static constexpr std::uint8_t kAncestor = 2;
    static constexpr std::uint8_t kOnTree = 4; // a match or an ancestor, or the root once one is

    // One value on the tree: open addressing by NodeId, a power of two in size.
    struct Entry {
        NodeId node = 0;
        NodeId parent = 0;
        std::uint8_t flags = 0; // 0 for an empty slot
    };
    const Entry* find(NodeId node) const;
    Entry& insert(NodeId node); // the entry of `node`, made empty of flags when new
    std::uint8_t flagsOf(NodeId node) const
    {
        const Entry* e = find(node);
        return e ? e->flags : 0;
    }

    NodeId m_root;
    std::vector<NodeId> m_matches;
    std::vector<Entry> m_entries;
    std::size_t m_used = 0;
    std::size_t m_ancestorCount = 0;
    bool m_overflow = false;
};

using MatchSetPtr = std::shared_ptr<const MatchSet>;

// Gathers the matches of a run in order; each node is added once.
class MatchSetBuilder {
public:
    explicit MatchSetBuilder(NodeId root);

    std::size_t size() const { return m_set->size(); }
    bool contains(NodeId node) const { return m_set->isMatch(node); }

    // Appends a match (not one already added); true when it still has to be hung on the tree.
    // Then climb() is called with its parent, then with its parent's parent, and so on while
    // it answers true: the climb ends at the first value already on the tree, so it costs one
    // lookup per value an earlier match did not bring, and may pause between any two calls.
    bool add(NodeId node);
    bool climb(NodeId parent);

    MatchSetPtr finish(bool overflow);

private:
    std::shared_ptr<MatchSet> m_set;
    std::size_t m_climbing = 0; // the slot of the value whose parent comes next
};

} // namespace zendrel
