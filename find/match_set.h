#pragma once
// The result of a structural query or a text search: the matched values in the order the run
// accepted them (each with its path key and NodeId), the ancestors of all matches, and whether
// the run stopped at the match cap. Immutable once built; shared through MatchSetPtr. Each match
// is kept as its path key alone, and every ancestor key as a prefix of one, so a match set of
// deep matches costs memory linear in the length of their keys.

#include "core/document_store.h"
#include "core/path.h"
#include "tables/view_state.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace zendrel {

// At most this many distinct matches per run.
inline constexpr std::size_t kMatchCap = 10000;

struct Match {
    std::string key; // the path key
    NodeId node = 0;
    // The Path, read back from the key.
    Path path() const { return pathFromKey(key).value_or(Path{}); }
};

// Texts that are prefixes of the match keys, found by their text.
class KeyPrefixIndex {
public:
    // Adds the first `length` bytes of `keys[match]`, whose hash is `hash`; false when there.
    bool insert(const std::vector<Match>& keys, std::uint32_t match, std::uint32_t length, std::uint64_t hash);
    bool contains(const std::vector<Match>& keys, std::string_view text) const;
    std::size_t size() const { return m_count; }
    // Calls f(match, length) for every entry.
    template <typename F>
    void forEach(F&& f) const
    {
        for (const Entry& e : m_entries)
            if (e.length != 0) f(e.match, e.length);
    }

    static std::uint64_t hashStart();
    static std::uint64_t hashStep(std::uint64_t hash, char c);
    static std::uint64_t hashOf(std::string_view text);

private:
    struct Entry {
        std::uint64_t hash = 0;
        std::uint32_t match = 0;
        std::uint32_t length = 0; // 0 for an empty slot
    };
    bool find(const std::vector<Match>& keys, std::string_view text, std::uint64_t hash) const;
    std::vector<Entry> m_entries; // open addressing, a power of two in size
    std::size_t m_count = 0;
};

class MatchSet {
public:
    MatchSet() = default;
    MatchSet(const MatchSet&) = delete;
    MatchSet& operator=(const MatchSet&) = delete;

    const std::vector<Match>& matches() const { return m_matches; }
    std::size_t size() const { return m_matches.size(); }
    bool empty() const { return m_matches.empty(); }
    // True when the run stopped at the match cap.
    bool overflow() const { return m_overflow; }

    bool isMatchKey(std::string_view pathKey) const { return m_keys.contains(m_matches, pathKey); }
    bool isMatch(NodeId node) const { return m_matchNodes.count(node) != 0; }
    // The path keys of the matches, as a set of texts.
    KeySet matchKeys() const;

    // True for the path key of a proper prefix of some match's Path: `[]` as soon as one match
    // is not the root, a match's own key only when it lies above another match.
    bool isAncestorKey(std::string_view pathKey) const;
    bool isAncestor(NodeId node) const { return m_ancestorNodes.count(node) != 0; }
    std::size_t ancestorCount() const { return m_ancestorNodes.size(); }
    // The ancestor keys as a set of texts. Their total length grows with the square of the
    // matches' depth, so prefer isAncestorKey or isAncestor.
    KeySet ancestorKeys() const;

private:
    friend class MatchSetBuilder;

    std::vector<Match> m_matches;
    KeyPrefixIndex m_keys;      // whole keys
    KeyPrefixIndex m_ancestors; // each ancestor key without its closing `]`
    std::unordered_set<NodeId> m_matchNodes;
    std::unordered_set<NodeId> m_ancestorNodes;
    bool m_overflow = false;
};

using MatchSetPtr = std::shared_ptr<const MatchSet>;

// Gathers the matches of a run in order; each node is added once.
class MatchSetBuilder {
public:
    MatchSetBuilder();

    std::size_t size() const { return m_set->m_matches.size(); }
    bool contains(NodeId node) const { return m_set->isMatch(node); }

    // Builds the path key of a match segment by segment: begin, one append per segment, then
    // add with the match's NodeId and the NodeIds of its ancestors, root first (one per segment).
    void beginKey();
    void appendKey(std::string_view wtf8Key);
    void appendIndex(std::uint64_t index);
    void add(NodeId node, std::span<const NodeId> ancestors);

    MatchSetPtr finish(bool overflow);

private:
    void appendSegment();
    std::shared_ptr<MatchSet> m_set;
    std::string m_key;
    std::uint64_t m_hash = 0;
    std::vector<std::uint32_t> m_prefixLengths; // of each ancestor key without its `]`
    std::vector<std::uint64_t> m_prefixHashes;
};

} // namespace zendrel
