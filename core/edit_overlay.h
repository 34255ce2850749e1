#pragma once
// Scalars set by edits while snapshots of a store were reading its values. The store looks them
// up before its values and writes them into the values once no snapshot reads them any more.
// Immutable once made: an edit makes a new overlay, so a snapshot keeps the one it was taken with.

#include "core/scalar.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zendrel {

class EditOverlay {
public:
    // The scalar set at `node`, or null when it was not edited aside.
    const Scalar* find(std::uint32_t node) const
    {
        std::uint32_t bit = filterBit(node);
        if (!((m_filter[bit >> 6] >> (bit & 63)) & 1)) return nullptr;
        return search(node);
    }

    // `base` (which may be null) with `node` set to `value`.
    static std::shared_ptr<const EditOverlay> with(const EditOverlay* base, std::uint32_t node, Scalar value);

    std::size_t size() const { return m_nodes.size(); }
    std::uint32_t node(std::size_t i) const { return m_nodes[i]; }
    const Scalar& value(std::size_t i) const { return m_values[i]; }
    std::size_t memoryBytes() const;

private:
    // Most reads of an edited document ask about nodes nobody edited: one bit answers them. The
    // filter keeps at least 64 bits per edited node, so few reads go on to the search.
    static constexpr unsigned kFewestFilterBits = 12;
    std::uint32_t filterBit(std::uint32_t node) const { return (node * 0x9E3779B1u) >> (32 - m_filterBits); }
    const Scalar* search(std::uint32_t node) const;
    void mark(std::uint32_t added);

    unsigned m_filterBits = kFewestFilterBits; // log2 of the filter's size in bits
    std::vector<std::uint64_t> m_filter = std::vector<std::uint64_t>((std::size_t(1) << kFewestFilterBits) / 64);
    std::vector<std::uint32_t> m_nodes; // ascending
    std::vector<Scalar> m_values;       // in m_nodes' order
};

} // namespace zendrel
