/*
 * Keeps a match set as an open-addressing table of entries keyed by NodeId, each with a parent
 * link and flags, beside the matches in the order added. MatchSetBuilder::add enters a match, and
 * each climb links the previous entry to the next container up, stopping at the first value
 * already on the tree. chain and path follow the links back to the root.
 */
#include "find/match_set.h"

#include <algorithm>

namespace zendrel {

namespace {

std::size_t slotOf(NodeId node, std::size_t mask)
{
    // The high half of the product picks the slot; mask is the size minus one of a power-of-two
    // table.
    return static_cast<std::size_t>((std::uint64_t(node) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

} // namespace

const MatchSet::Entry* MatchSet::find(NodeId node) const
{
    if (m_entries.empty()) return nullptr;
    const std::size_t mask = m_entries.size() - 1;
    for (std::size_t i = slotOf(node, mask);; i = (i + 1) & mask) {
        const Entry& e = m_entries[i];
        // Entries are never removed, so an empty slot ends every probe.
        if (e.flags == 0) return nullptr;
        if (e.node == node) return &e;
    }
}

MatchSet::Entry& MatchSet::insert(NodeId node)
{
    // Grows before passing half full: 32 used of 64 slots gives (32 + 1) * 2 = 66 > 64, so 128
    // slots; an empty table starts at 64.
    if ((m_used + 1) * 2 > m_entries.size()) {
        std::vector<Entry> old(std::max<std::size_t>(64, m_entries.size() * 2));
        old.swap(m_entries);
        const std::size_t mask = m_entries.size() - 1;
        for (const Entry& e : old) {
            if (e.flags == 0) continue;
            std::size_t i = slotOf(e.node, mask);
            while (m_entries[i].flags != 0) i = (i + 1) & mask;
            m_entries[i] = e;
        }
    }
    const std::size_t mask = m_entries.size() - 1;
    std::size_t i = slotOf(node, mask);
    for (; m_entries[i].flags != 0; i = (i + 1) & mask)
        if (m_entries[i].node == node) return m_entries[i];
    ++m_used;
    // A parent equal to the node itself marks it as not linked yet.
    m_entries[i] = Entry{node, node, kOnTree};
    return m_entries[i];
}

std::optional<NodeId> MatchSet::parent(NodeId node) const
{
    const Entry* e = find(node);
    if (!e || node == m_root || e->parent == node) return std::nullopt;
    return e->parent;
}

std::vector<NodeId> MatchSet::chain(NodeId node) const
{
    std::vector<NodeId> out;
    if (!find(node)) return out;
    out.push_back(node);
    while (std::optional<NodeId> up = parent(out.back())) out.push_back(*up);
    std::reverse(out.begin(), out.end());
    return out;
}

Path MatchSet::path(const DocumentStore& store, NodeId node) const
{
    const std::vector<NodeId> nodes = chain(node);
    Path out;
    out.reserve(nodes.empty() ? 0 : nodes.size() - 1);
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        const NodeId container = nodes[i - 1];
        // An array index is the NodeId distance from the container's first child.
        if (store.kind(container) == ValueKind::Object) out.push_back(PathSegment::ofKey(std::string(store.key(nodes[i]))));
        else out.push_back(PathSegment::ofIndex(nodes[i] - store.child(container, 0)));
    }
    return out;
}

MatchSetBuilder::MatchSetBuilder(NodeId root) : m_set(std::make_shared<MatchSet>(root)) {}

bool MatchSetBuilder::add(NodeId node)
{
    MatchSet& set = *m_set;
    set.m_matches.push_back(node);
    MatchSet::Entry& e = set.insert(node);
    e.flags |= MatchSet::kMatch;
    // An index is kept, not a reference, since the insert in climb may reallocate the entries.
    m_climbing = static_cast<std::size_t>(&e - set.m_entries.data());
    // A node already entered as an ancestor is linked already and needs no climb.
    return node != set.m_root && e.parent == node;
}

bool MatchSetBuilder::climb(NodeId parent)
{
    MatchSet& set = *m_set;
    set.m_entries[m_climbing].parent = parent;
    MatchSet::Entry& up = set.insert(parent); // may move the entries
    m_climbing = static_cast<std::size_t>(&up - set.m_entries.data());
    if (up.flags & MatchSet::kAncestor) return false; // on the tree already, and all above it
    up.flags |= MatchSet::kAncestor;
    ++set.m_ancestorCount;
    // Climbing stops at the root and at a value whose parent is already linked.
    return parent != set.m_root && up.parent == parent;
}

MatchSetPtr MatchSetBuilder::finish(bool overflow)
{
    m_set->m_overflow = overflow;
    MatchSetPtr done = std::move(m_set);
    m_set = std::make_shared<MatchSet>(done->root());
    return done;
}

} // namespace zendrel
