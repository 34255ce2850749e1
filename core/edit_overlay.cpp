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
    if (it != next->m_nodes.end() && *it == node) {
        next->m_values[index] = std::move(value);
    } else {
        next->m_nodes.insert(it, node);
        next->m_values.insert(next->m_values.begin() + std::ptrdiff_t(index), std::move(value));
        std::uint32_t bit = filterBit(node);
        next->m_filter[bit >> 6] |= std::uint64_t(1) << (bit & 63);
    }
    return next;
}

std::size_t EditOverlay::memoryBytes() const
{
    std::size_t bytes = sizeof *this + m_nodes.capacity() * sizeof(std::uint32_t) + m_values.capacity() * sizeof(Scalar);
    for (const Scalar& s : m_values) bytes += s.string.capacity() + s.literal.capacity();
    return bytes;
}

} // namespace zendrel
