#pragma once
// A growable array of trivially copyable items for the big tables of a document. Given the
// size it will probably reach, it reserves address space for that much up front and the pages
// are committed only as they are written, so memory is taken in few, large (huge-page) blocks
// and growing within the reservation never copies. Past it the array grows by moving (on Linux
// by remapping the pages, without copying them). Running out of memory throws std::bad_alloc.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace zendrel {

namespace detail {

// A block of address space of which the first `committed` bytes may be used.
struct Region {
    void* base = nullptr;
    std::size_t reserved = 0;
    std::size_t committed = 0;
};

// Reserves address space for `expectedBytes`, or more up to `maxBytes` where address space is
// cheap; with `orSmaller`, less when the platform refuses that much. False when nothing could
// be reserved.
bool reserveRegion(Region& region, std::size_t expectedBytes, std::size_t maxBytes, bool orSmaller);
// Makes at least the first `bytes` (at most `region.reserved`) usable.
bool commitRegion(Region& region, std::size_t bytes);
// Makes the region at least `bytes` long, keeping its first `used` bytes; it may move.
bool growRegion(Region& region, std::size_t bytes, std::size_t used);
void releaseRegion(Region& region);
// Asks for huge pages for the whole pages inside [p, p + bytes) where the platform has them:
// fresh memory is mostly the cost of its page faults.
void adviseHugePages(void* p, std::size_t bytes);

} // namespace detail

template <typename T>
class NodeArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    NodeArray() = default;
    ~NodeArray() { reset(); }
    NodeArray(const NodeArray&) = delete;
    NodeArray& operator=(const NodeArray&) = delete;
    NodeArray(NodeArray&& o) noexcept { swap(o); }
    NodeArray& operator=(NodeArray&& o) noexcept { if (this != &o) { reset(); swap(o); } return *this; }

    // Reserves room for `expectedItems` (never more than `maxItems` will be asked for), so growing
    // that far never moves the items. Falls back to a smaller reservation, or none, when the
    // platform refuses; growing still works then.
    void reserve(std::size_t expectedItems, std::size_t maxItems) { reserveItems(expectedItems, maxItems, true); }
    // Reserves room for `maxItems`, more than will ever be asked for, so the items never move.
    // When the platform refuses that much nothing is reserved (a smaller try would take what
    // address space is left) and the array grows by moving.
    void reserveFixed(std::size_t maxItems) { reserveItems(maxItems, maxItems, false); }

    void push_back(const T& v)
    {
        if (m_size == m_capacity) growTo(m_size + 1);
        m_data[m_size++] = v;
    }
    // Appends `count` items copied from `src`; returns the index of the first.
    std::size_t append(const T* src, std::size_t count)
    {
        if (m_size + count > m_capacity) growTo(m_size + count);
        if (count) std::memcpy(m_data + m_size, src, count * sizeof(T));
        std::size_t first = m_size;
        m_size += count;
        return first;
    }
    void resizeDown(std::size_t n) { if (n < m_size) m_size = n; }

    T& operator[](std::size_t i) { return m_data[i]; }
    const T& operator[](std::size_t i) const { return m_data[i]; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T& back() { return m_data[m_size - 1]; }

private:
    void reserveItems(std::size_t expectedItems, std::size_t maxItems, bool orSmaller)
    {
        if (m_region.base || expectedItems <= m_capacity) return;
        maxItems = std::max(expectedItems, maxItems);
        if (maxItems > std::size_t(-1) / (2 * sizeof(T))) return;
        detail::Region region;
        if (!detail::reserveRegion(region, expectedItems * sizeof(T), maxItems * sizeof(T), orSmaller)) return;
        if (m_size && !detail::commitRegion(region, m_size * sizeof(T))) {
            detail::releaseRegion(region);
            return;
        }
        if (m_size) std::memcpy(region.base, m_data, m_size * sizeof(T));
        ::operator delete(m_data);
        m_region = region;
        adoptRegion();
    }

    void adoptRegion()
    {
        m_data = static_cast<T*>(m_region.base);
        m_capacity = m_region.committed / sizeof(T);
    }

    void growTo(std::size_t needed)
    {
        if (needed > std::size_t(-1) / (2 * sizeof(T))) throw std::bad_alloc();
        if (m_region.base) {
            std::size_t bytes = needed * sizeof(T);
            bool grown = bytes <= m_region.reserved ? detail::commitRegion(m_region, bytes)
                                                     : detail::growRegion(m_region, bytes, m_size * sizeof(T));
            if (!grown) throw std::bad_alloc();
            adoptRegion();
            return;
        }
        std::size_t capacity = std::max({needed, m_capacity * 2, std::size_t(64)});
        T* p = static_cast<T*>(::operator new(capacity * sizeof(T)));
        if (m_size) std::memcpy(p, m_data, m_size * sizeof(T));
        ::operator delete(m_data);
        m_data = p;
        m_capacity = capacity;
    }
    void reset()
    {
        if (m_region.base) detail::releaseRegion(m_region);
        else ::operator delete(m_data);
        m_region = {};
        m_data = nullptr;
        m_capacity = 0;
        m_size = 0;
    }
    void swap(NodeArray& o)
    {
        std::swap(m_data, o.m_data);
        std::swap(m_size, o.m_size);
        std::swap(m_capacity, o.m_capacity);
        std::swap(m_region, o.m_region);
    }

    T* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0; // usable items
    detail::Region m_region;    // base is null while the items live on the heap
};

} // namespace zendrel
