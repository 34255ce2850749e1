#include "find/match_set.h"

#include "core/text_forms.h"

#include <charconv>
#include <cstring>

namespace zendrel {

namespace {

std::size_t slotOf(std::uint64_t hash, std::size_t mask)
{
    return static_cast<std::size_t>(((hash ^ (hash >> 29)) * 0x9E3779B97F4A7C15ull) >> 20) & mask;
}

} // namespace

// FNV-1a, a byte at a time, so the hash of every prefix of a key comes on the way.
std::uint64_t KeyPrefixIndex::hashStart() { return 0xcbf29ce484222325ull; }
std::uint64_t KeyPrefixIndex::hashStep(std::uint64_t hash, char c) { return (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull; }

std::uint64_t KeyPrefixIndex::hashOf(std::string_view text)
{
    std::uint64_t h = hashStart();
    for (char c : text) h = hashStep(h, c);
    return h;
}

bool KeyPrefixIndex::find(const std::vector<Match>& keys, std::string_view text, std::uint64_t hash) const
{
    if (m_entries.empty()) return false;
    const std::size_t mask = m_entries.size() - 1;
    for (std::size_t i = slotOf(hash, mask);; i = (i + 1) & mask) {
        const Entry& e = m_entries[i];
        if (e.length == 0) return false;
        if (e.hash == hash && e.length == text.size() && std::memcmp(keys[e.match].key.data(), text.data(), text.size()) == 0)
            return true;
    }
}

bool KeyPrefixIndex::contains(const std::vector<Match>& keys, std::string_view text) const
{
    return !text.empty() && find(keys, text, hashOf(text));
}

bool KeyPrefixIndex::insert(const std::vector<Match>& keys, std::uint32_t match, std::uint32_t length, std::uint64_t hash)
{
    if (find(keys, std::string_view(keys[match].key.data(), length), hash)) return false;
    if ((m_count + 1) * 2 > m_entries.size()) {
        std::vector<Entry> old(std::max<std::size_t>(64, m_entries.size() * 2));
        old.swap(m_entries);
        const std::size_t mask = m_entries.size() - 1;
        for (const Entry& e : old) {
            if (e.length == 0) continue;
            std::size_t i = slotOf(e.hash, mask);
            while (m_entries[i].length != 0) i = (i + 1) & mask;
            m_entries[i] = e;
        }
    }
    const std::size_t mask = m_entries.size() - 1;
    std::size_t i = slotOf(hash, mask);
    while (m_entries[i].length != 0) i = (i + 1) & mask;
    m_entries[i] = Entry{hash, match, length};
    ++m_count;
    return true;
}

KeySet MatchSet::matchKeys() const
{
    KeySet keys;
    keys.reserve(m_matches.size());
    for (const Match& m : m_matches) keys.insert(m.key);
    return keys;
}

bool MatchSet::isAncestorKey(std::string_view pathKey) const
{
    if (pathKey.size() < 2 || pathKey.back() != ']') return false;
    return m_ancestors.contains(m_matches, pathKey.substr(0, pathKey.size() - 1));
}

KeySet MatchSet::ancestorKeys() const
{
    KeySet keys;
    keys.reserve(m_ancestors.size());
    m_ancestors.forEach([&](std::uint32_t match, std::uint32_t length) {
        std::string key(m_matches[match].key, 0, length);
        key.push_back(']');
        keys.insert(std::move(key));
    });
    return keys;
}

MatchSetBuilder::MatchSetBuilder() : m_set(std::make_shared<MatchSet>()) {}

void MatchSetBuilder::beginKey()
{
    m_key.assign("[");
    m_hash = KeyPrefixIndex::hashStep(KeyPrefixIndex::hashStart(), '[');
    m_prefixLengths.clear();
    m_prefixHashes.clear();
}

void MatchSetBuilder::appendSegment()
{
    // What the key holds so far is the key of the segment's parent, without its `]`.
    m_prefixLengths.push_back(static_cast<std::uint32_t>(m_key.size()));
    m_prefixHashes.push_back(m_hash);
    if (m_prefixLengths.size() > 1) m_key.push_back(',');
}

void MatchSetBuilder::appendKey(std::string_view wtf8Key)
{
    appendSegment();
    std::size_t from = m_key.size() - (m_prefixLengths.size() > 1 ? 1 : 0);
    appendJsonString(m_key, wtf8Key);
    for (std::size_t i = from; i < m_key.size(); ++i) m_hash = KeyPrefixIndex::hashStep(m_hash, m_key[i]);
}

void MatchSetBuilder::appendIndex(std::uint64_t index)
{
    appendSegment();
    std::size_t from = m_key.size() - (m_prefixLengths.size() > 1 ? 1 : 0);
    char digits[24];
    auto r = std::to_chars(digits, digits + sizeof digits, index);
    m_key.append(digits, r.ptr);
    for (std::size_t i = from; i < m_key.size(); ++i) m_hash = KeyPrefixIndex::hashStep(m_hash, m_key[i]);
}

void MatchSetBuilder::add(NodeId node, std::span<const NodeId> ancestors)
{
    MatchSet& set = *m_set;
    const auto index = static_cast<std::uint32_t>(set.m_matches.size());
    m_key.push_back(']');
    m_hash = KeyPrefixIndex::hashStep(m_hash, ']');
    set.m_matches.push_back(Match{m_key, node});
    set.m_keys.insert(set.m_matches, index, static_cast<std::uint32_t>(m_key.size()), m_hash);
    set.m_matchNodes.insert(node);
    // Deepest first: the ancestors form a prefix-closed set, so the first one already there has
    // all of its own ancestors there too.
    for (std::size_t d = m_prefixLengths.size(); d-- > 0;)
        if (!set.m_ancestors.insert(set.m_matches, index, m_prefixLengths[d], m_prefixHashes[d])) break;
    for (std::size_t d = std::min(m_prefixLengths.size(), ancestors.size()); d-- > 0;)
        if (!set.m_ancestorNodes.insert(ancestors[d]).second) break;
}

MatchSetPtr MatchSetBuilder::finish(bool overflow)
{
    m_set->m_overflow = overflow;
    MatchSetPtr done = std::move(m_set);
    m_set = std::make_shared<MatchSet>();
    return done;
}

} // namespace zendrel
