/*
 * Implements the bit-per-NodeId set: NodeId n lives in word n/64 at bit n%64. Inserts grow the
 * word vector on demand, and m_count tracks the members so size and empty never scan.
 */
#include "tables/node_set.h"

#include <algorithm>

namespace zendrel {

bool NodeBitSet::insert(NodeId n)
{
    // For example, n = 130 gives word 2 and bit 2.
    std::size_t word = n >> 6;
    if (word >= m_words.size())
        m_words.resize(std::max(word + 1, m_words.size() + m_words.size() / 2), 0);
    std::uint64_t bit = std::uint64_t(1) << (n & 63);
    if (m_words[word] & bit)
        return false;
    m_words[word] |= bit;
    ++m_count;
    return true;
}

bool NodeBitSet::erase(NodeId n)
{
    if (!contains(n))
        return false;
    m_words[n >> 6] &= ~(std::uint64_t(1) << (n & 63));
    --m_count;
    return true;
}

void NodeBitSet::clear()
{
    // Zeroes the words but keeps them allocated.
    std::fill(m_words.begin(), m_words.end(), 0);
    m_count = 0;
}

void NodeBitSet::reserve(std::size_t valueCount)
{
    std::size_t words = (valueCount + 63) / 64;
    if (words > m_words.size())
        m_words.resize(words, 0);
}

bool NodeBitSet::operator==(const NodeBitSet& other) const
{
    if (m_count != other.m_count)
        return false;
    std::size_t common = std::min(m_words.size(), other.m_words.size());
    if (!std::equal(m_words.begin(), m_words.begin() + std::ptrdiff_t(common), other.m_words.begin()))
        return false;
    // Extra words past the shorter vector count only if any bit in them is set.
    auto zero = [](std::uint64_t w) { return w == 0; };
    return std::all_of(m_words.begin() + std::ptrdiff_t(common), m_words.end(), zero)
        && std::all_of(other.m_words.begin() + std::ptrdiff_t(common), other.m_words.end(), zero);
}

} // namespace zendrel
