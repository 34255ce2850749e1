#include "core/object_shapes.h"

#include "core/keyed_hash.h"

namespace zendrel {

namespace {

constexpr KeyId kNoEdge = 0xFFFFFFFFu; // no member has this key

} // namespace

ObjectShapes::ObjectShapes(std::size_t cap) : m_cap(cap < kNoShape ? cap : kNoShape)
{
    m_lastEdge.push_back({kNoEdge, kNoShape}); // the empty shape
    m_slots.resize(64);
}

ShapeId ObjectShapes::extend(ShapeId shape, KeyId key)
{
    if (shape == kNoShape)
        return kNoShape;
    LastEdge& last = m_lastEdge[shape];
    if (last.key == key)
        return last.next;
    ShapeId next = lookup((std::uint64_t(shape) << 32 | key) + 1);
    m_lastEdge[shape] = {key, next}; // m_lastEdge may have grown: index again
    return next;
}

// A document decides which edges exist, so the hash is keyed per process: it must not be able
// to decide where they land.
ShapeId ObjectShapes::lookup(std::uint64_t edge)
{
    std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = keyedHash(edge) & mask;; i = (i + 1) & mask) {
        Slot& slot = m_slots[i];
        if (slot.edge == edge)
            return slot.next;
        if (slot.edge != 0)
            continue;
        if (m_lastEdge.size() >= m_cap)
            return kNoShape;
        auto next = static_cast<ShapeId>(m_lastEdge.size());
        m_lastEdge.push_back({kNoEdge, kNoShape});
        slot = {edge, next};
        if (++m_used * 2 > m_slots.size())
            rehash();
        return next;
    }
}

void ObjectShapes::rehash()
{
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(old.size() * 2, Slot{0, 0});
    std::size_t mask = m_slots.size() - 1;
    for (const Slot& s : old) {
        if (s.edge == 0)
            continue;
        std::size_t i = keyedHash(s.edge) & mask;
        while (m_slots[i].edge != 0)
            i = (i + 1) & mask;
        m_slots[i] = s;
    }
}

} // namespace zendrel
