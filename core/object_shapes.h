#pragma once
// Object shapes: every object read gets the id of its exact member-key sequence, so objects
// with the same keys in the same order share one id. The ids form a trie (an id per distinct
// key prefix); readers of large tables use them to look at each distinct row shape once
// instead of at every member of every row.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zendrel {

using KeyId = std::uint32_t;
using ShapeId = std::uint32_t;

// Ids live in 28 bits of a node; past the cap objects get no shape and are looked at one by one.
inline constexpr ShapeId kNoShape = 0x0FFFFFFF;
inline constexpr ShapeId kEmptyShape = 0;
// Objects with more members than this get no shape.
inline constexpr std::size_t kMaxShapedMembers = 256;

class ObjectShapes {
public:
    explicit ObjectShapes(std::size_t cap = std::size_t(1) << 20);

    // The shape of `shape`'s keys followed by `key`; kNoShape stays kNoShape.
    ShapeId extend(ShapeId shape, KeyId key);
    std::size_t size() const { return m_lastEdge.size(); }

private:
    struct LastEdge {
        KeyId key;
        ShapeId next;
    };
    struct Slot {
        std::uint64_t edge; // shape << 32 | key, + 1 so 0 marks an empty slot
        ShapeId next;
    };
    ShapeId lookup(std::uint64_t edge);
    void rehash();

    std::size_t m_cap;
    // Records repeat their keys, so each shape remembers the edge taken from it last: almost
    // every step is one compare, and the hash below is only asked when a record differs.
    std::vector<LastEdge> m_lastEdge;
    std::vector<Slot> m_slots;
    std::size_t m_used = 0;
};

} // namespace zendrel
