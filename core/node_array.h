#pragma once
// A growable array of trivially copyable items for the big tables of a document. It reserves
// address space for its largest possible size up front and commits pages only as they are
// written, so growing never copies and memory is taken in few, large (huge-page) blocks.

#include <cstddef>
#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

namespace zendrel {

namespace detail {
// Reserves `bytes` of address space; returns nullptr when the platform cannot.
void* reserveAddressSpace(std::size_t bytes);
void releaseAddressSpace(void* p, std::size_t bytes);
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

    // Makes room for up to `maxItems` without ever moving the items.
    void reserveFixed(std::size_t maxItems)
    {
        if (maxItems <= m_capacity) return;
        std::size_t bytes = maxItems * sizeof(T);
        if (void* p = detail::reserveAddressSpace(bytes)) {
            if (m_size) std::memcpy(p, m_data, m_size * sizeof(T));
            reset(/*keepSize=*/true);
            m_data = static_cast<T*>(p);
            m_capacity = maxItems;
            m_mapped = bytes;
        } else {
            grow(maxItems);
        }
    }

    void push_back(const T& v)
    {
        if (m_size == m_capacity) grow(m_capacity ? m_capacity * 2 : 64);
        m_data[m_size++] = v;
    }
    // Appends `count` items copied from `src`; returns the index of the first.
    std::size_t append(const T* src, std::size_t count)
    {
        if (m_size + count > m_capacity) grow(std::max(m_size + count, m_capacity * 2));
        std::memcpy(m_data + m_size, src, count * sizeof(T));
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
    void grow(std::size_t newCapacity)
    {
        if (m_mapped) { // a fixed reservation is never exceeded by its owner; fall back to copying
            T* p = static_cast<T*>(::operator new(newCapacity * sizeof(T)));
            std::memcpy(p, m_data, m_size * sizeof(T));
            detail::releaseAddressSpace(m_data, m_mapped);
            m_mapped = 0;
            m_data = p;
        } else {
            T* p = static_cast<T*>(::operator new(newCapacity * sizeof(T)));
            if (m_size) std::memcpy(p, m_data, m_size * sizeof(T));
            ::operator delete(m_data);
            m_data = p;
        }
        m_capacity = newCapacity;
    }
    void reset(bool keepSize = false)
    {
        if (m_mapped) detail::releaseAddressSpace(m_data, m_mapped);
        else ::operator delete(m_data);
        m_data = nullptr;
        m_capacity = 0;
        m_mapped = 0;
        if (!keepSize) m_size = 0;
    }
    void swap(NodeArray& o)
    {
        std::swap(m_data, o.m_data);
        std::swap(m_size, o.m_size);
        std::swap(m_capacity, o.m_capacity);
        std::swap(m_mapped, o.m_mapped);
    }

    T* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    std::size_t m_mapped = 0;
};

} // namespace zendrel
