#pragma once
// Sets of values of one loaded document, by NodeId. A value's NodeId is stable for the life of
// its store (edits replace scalars only), so the state of a view names values by it instead of
// by path keys.

#include "core/document_store.h"

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace zendrel {

// A bit per value, sized to the largest NodeId inserted: for sets that may hold a large share of
// a document (the expanded containers), one bit a value at most, and clearing is one fill.
class NodeBitSet {
public:
    bool contains(NodeId n) const { return (n >> 6) < m_words.size() && (m_words[n >> 6] >> (n & 63) & 1) != 0; }
    // True when `n` was not in the set.
    bool insert(NodeId n);
    // True when `n` was in the set.
    bool erase(NodeId n);
    void clear();
    bool empty() const { return m_count == 0; }
    std::size_t size() const { return m_count; }
    // Makes room for NodeIds below `valueCount`, so a long run of inserts never reallocates.
    void reserve(std::size_t valueCount);
    std::size_t memoryBytes() const { return m_words.capacity() * sizeof(std::uint64_t); }
    // Calls f(NodeId) for every member, in ascending order.
    template <typename F>
    void forEach(F&& f) const
    {
        for (std::size_t w = 0; w < m_words.size(); ++w) {
            for (std::uint64_t bits = m_words[w]; bits != 0; bits &= bits - 1)
                f(NodeId(w * 64 + std::size_t(__builtin_ctzll(bits))));
        }
    }
    // Equal members; the room reserved does not count.
    bool operator==(const NodeBitSet& other) const;

private:
    std::vector<std::uint64_t> m_words;
    std::size_t m_count = 0;
};

// A few values: tables switched or flipped, selected rows.
using NodeIdSet = std::unordered_set<NodeId>;

// Opened chunks of containers: (container, start position). A start is a position in the rows
// as shown, below 2^32 like every child count.
class ChunkSet {
public:
    bool contains(NodeId container, std::size_t start) const { return m_chunks.contains(pack(container, start)); }
    bool insert(NodeId container, std::size_t start) { return m_chunks.insert(pack(container, start)).second; }
    bool erase(NodeId container, std::size_t start) { return m_chunks.erase(pack(container, start)) != 0; }
    void clear() { m_chunks.clear(); }
    bool empty() const { return m_chunks.empty(); }
    std::size_t size() const { return m_chunks.size(); }
    // Removes the chunks of the containers for which `drop(container)` holds.
    template <typename F>
    void eraseContainersIf(F&& drop)
    {
        std::erase_if(m_chunks, [&](std::uint64_t c) { return drop(NodeId(c >> 32)); });
    }
    // Calls f(container, start) for every chunk, in no particular order.
    template <typename F>
    void forEach(F&& f) const
    {
        for (std::uint64_t c : m_chunks)
            f(NodeId(c >> 32), std::size_t(c & 0xFFFFFFFFu));
    }
    bool operator==(const ChunkSet&) const = default;

private:
    static std::uint64_t pack(NodeId container, std::size_t start)
    {
        return std::uint64_t(container) << 32 | std::uint64_t(std::uint32_t(start));
    }
    std::unordered_set<std::uint64_t> m_chunks;
};

} // namespace zendrel
