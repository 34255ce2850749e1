/*
 * Computes the standard reflected CRC-32 with polynomial 0xEDB88320, either incrementally or in
 * one call for a whole buffer. It folds eight bytes per step using tables built at compile time.
 */
#include "analysis/crc32.h"

#include <array>
#include <cstring>

namespace zendrel {

namespace {

// Slicing by eight: table k gives the CRC of a byte followed by k zero bytes, so eight bytes
// are folded per step.
using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables makeTables()
{
    Tables t{};
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t c = b;
        for (int i = 0; i < 8; ++i)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][b] = c;
    }
    for (std::size_t k = 1; k < 8; ++k)
        for (std::uint32_t b = 0; b < 256; ++b)
            t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
    return t;
}

constexpr Tables kTables = makeTables();

std::uint32_t loadLittleEndian(const unsigned char* p)
{
    // Reads byte by byte, so the result depends neither on host byte order nor on alignment.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

} // namespace

void Crc32::update(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    std::uint32_t c = m_state;
    while (n >= 8) {
        // The state is mixed into the first four bytes only. The last four enter through tables 3
        // down to 0, which stand for fewer trailing zero bytes.
        std::uint32_t lo = loadLittleEndian(p) ^ c, hi = loadLittleEndian(p + 4);
        c = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^ kTables[4][lo >> 24]
            ^ kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^ kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    // The fewer than eight bytes left over are folded one at a time.
    while (n-- > 0)
        c = (c >> 8) ^ kTables[0][(c ^ *p++) & 0xFF];
    m_state = c;
}

std::uint32_t crc32(std::string_view bytes)
{
    Crc32 crc;
    crc.update(bytes);
    return crc.value();
}

} // namespace zendrel
