/*
 * Builds immutable sets of aside edits. with copies the base, inserts the node in sorted position
 * while keeping m_nodes and m_values parallel, and updates a bit filter. find tests the filter bit
 * and binary-searches only on a hit.
 */
#include "core/edit_overlay.h"

#include <algorithm>

namespace zendrel {

const Scalar* EditOverlay::search(std::uint32_t node) const
{
    auto it = std::lower_bound(m_nodes.begin(), m_nodes.end(), node);
    if (it == m_nodes.end() || *it != node) return nullptr;
    return &m_values[std::size_t(it - m_nodes.begin())];
}

std::shared_ptr<const EditOverlay> EditOverlay::with(const EditOverlay* base, std::uint32_t node, Scalar value)
{
    auto next = std::make_shared<EditOverlay>(base ? *base : EditOverlay{});
    auto it = std::lower_bound(next->m_nodes.begin(), next->m_nodes.end(), node);
    auto index = std::size_t(it - next->m_nodes.begin());
    // A node edited again keeps its slot, and its filter bit is already set.
    if (it != next->m_nodes.end() && *it == node) {
        next->m_values[index] = std::move(value);
    } else {
        next->m_nodes.insert(it, node);
        next->m_values.insert(next->m_values.begin() + std::ptrdiff_t(index), std::move(value));
        next->mark(node);
    }
    return next;
}

void EditOverlay::mark(std::uint32_t added)
{
    unsigned bits = m_filterBits;
    while (bits < 32 && (std::size_t(1) << bits) < 64 * m_nodes.size()) ++bits;
    auto set = [this](std::uint32_t node) {
        std::uint32_t bit = filterBit(node);
        m_filter[bit >> 6] |= std::uint64_t(1) << (bit & 63);
    };
    if (bits == m_filterBits) {
        set(added);
        return;
    }
    m_filterBits = bits;
    // A new size changes filterBit for every node, so the filter is rebuilt from all of them.
    m_filter.assign((std::size_t(1) << bits) / 64, 0);
    for (std::uint32_t node : m_nodes) set(node);
}

std::size_t EditOverlay::memoryBytes() const
{
    std::size_t bytes = sizeof *this + m_filter.capacity() * sizeof(std::uint64_t)
        + m_nodes.capacity() * sizeof(std::uint32_t) + m_values.capacity() * sizeof(Scalar);
    for (const Scalar& s : m_values) bytes += s.string.capacity() + s.literal.capacity();
    return bytes;
}

} // namespace zendrel
