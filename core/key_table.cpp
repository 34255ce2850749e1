/*
 * Interns object keys: each distinct key gets a dense KeyId in order of first appearance, its
 * bytes go onto one shared buffer and its index-like value is cached beside it. Lookup is linear
 * probing over a power-of-two slot array whose entries hold id + 1, so 0 marks a free slot. intern
 * grows the table before it probes, so the table is never more than half full and every probe loop
 * ends.
 */
#include "core/document_store.h"
#include "core/keyed_hash.h"

#include <algorithm>
#include <cstring>

namespace zendrel {

namespace {

// The integer value of an index-like key (canonical decimal 0..4294967294), or -1.
std::int64_t indexLikeValue(std::string_view s)
{
    // Keys longer than 10 characters can never be at most 4294967294, and this cap keeps v within
    // int64 during the loop. A leading zero is refused except for "0" itself, so "07" gives -1.
    if (s.empty() || s.size() > 10) return -1;
    if (s.size() > 1 && s[0] == '0') return -1;
    std::int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    // 4294967295 itself is excluded: "4294967295" gives -1, while "4294967294" gives its value.
    return v <= 4294967294LL ? v : -1;
}

} // namespace

// Keys are hashed with a per-process secret: keys crafted to share slots would otherwise make
// interning quadratic. Each slot keeps its key's whole hash, so growing never hashes again.
std::size_t KeyTable::slotOf(std::string_view key, std::uint64_t hash) const
{
    // The mask works only because the slot count is always a power of two: 256, then doubled.
    std::size_t mask = m_slots.size() - 1;
    std::size_t i = hash & mask;
    while (true) {
        std::uint32_t entry = m_slots[i];
        if (entry == 0) return i;
        // The stored full hash is compared first, so key bytes are compared only on a probable
        // match.
        if (m_slotHash[i] == hash && text(entry - 1) == key) return i;
        i = (i + 1) & mask;
    }
}

void KeyTable::rehash(std::size_t slots)
{
    std::vector<std::uint32_t> old = std::move(m_slots);
    std::vector<std::uint64_t> oldHashes = std::move(m_slotHash);
    m_slots.assign(slots, 0);
    m_slotHash.assign(slots, 0);
    std::size_t mask = slots - 1;
    for (std::size_t j = 0; j < old.size(); ++j) {
        if (!old[j]) continue;
        std::size_t i = oldHashes[j] & mask;
        while (m_slots[i]) i = (i + 1) & mask; // the keys are distinct: the first free slot
        m_slots[i] = old[j];
        m_slotHash[i] = oldHashes[j];
    }
}

KeyId KeyTable::intern(std::string_view key)
{
    // The check runs before the insert, so the table stays at most half full. An empty table goes
    // to 256 slots; with 256 slots, an intern while 128 keys are stored doubles the table to 512
    // first.
    if ((m_indexValue.size() + 1) * 2 > m_slots.size()) rehash(m_slots.empty() ? 256 : m_slots.size() * 2);
    std::uint64_t h = keyedHash(key);
    std::size_t i = slotOf(key, h);
    if (m_slots[i]) return m_slots[i] - 1;
    auto id = static_cast<KeyId>(m_indexValue.size());
    m_bytes.append(key);
    // m_offsets holds each key's end offset in m_bytes.
    m_offsets.push_back(m_bytes.size());
    m_indexValue.push_back(indexLikeValue(key));
    m_slots[i] = id + 1;
    m_slotHash[i] = h;
    return id;
}

std::optional<KeyId> KeyTable::find(std::string_view key) const
{
    // With no slots yet, slotOf's mask would wrap around.
    if (m_slots.empty()) return std::nullopt;
    std::size_t i = slotOf(key, keyedHash(key));
    if (!m_slots[i]) return std::nullopt;
    return m_slots[i] - 1;
}

std::size_t KeyTable::longestProbe() const
{
    std::size_t mask = m_slots.size() - 1, longest = 0;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        if (!m_slots[i]) continue;
        std::size_t home = m_slotHash[i] & mask;
        // The distance wraps past the table end: home 254 and slot 1 of 256 give ((1 - 254) & 255)
        // + 1 = 4.
        longest = std::max(longest, ((i - home) & mask) + 1);
    }
    return longest;
}

std::size_t KeyTable::memoryBytes() const
{
    // Counts capacities, not sizes; 4 and 8 are the element sizes of the slot and hash vectors.
    return m_bytes.capacity() + m_offsets.capacity() * sizeof(std::size_t)
        + m_indexValue.capacity() * sizeof(std::int64_t) + m_slots.capacity() * 4 + m_slotHash.capacity() * 8;
}

} // namespace zendrel
