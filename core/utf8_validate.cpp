/*
 * Validates UTF-8 by skipping ASCII runs quickly and checking each non-ASCII sequence with
 * sequenceLength. The allowed range of a sequence's second byte depends on its lead byte. The
 * first invalid sequence makes the whole text invalid, and empty text is valid.
 */
#include "core/utf8_validate.h"

#include <cstdint>
#include <cstring>

namespace zendrel {

namespace {

constexpr std::uint64_t highBits = 0x8080808080808080ull;

std::uint64_t load64(const unsigned char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the valid sequence starting with the non-ASCII byte at p[0], or 0 when invalid.
std::size_t sequenceLength(const unsigned char* p, std::size_t left)
{
    unsigned char lead = p[0];
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    // Leads 0x80..0xC1 and 0xF5..0xFF fall to the final else. These are continuation bytes, the
    // overlong two-byte leads, and leads past U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // overlong below U+0800
        else if (lead == 0xED)
            high = 0x9F; // surrogates U+D800..DFFF
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90; // overlong below U+10000
        else if (lead == 0xF4)
            high = 0x8F; // above U+10FFFF
    } else {
        return 0;
    }
    // The length check comes first, so p[1] is read only when the whole sequence fits.
    if (left < length || p[1] < low || p[1] > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!isContinuation(p[i]))
            return 0;
    }
    return length;
}

} // namespace

bool isValidUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        // Any high bit in the OR of four 8-byte words means some byte among the 32 is non-ASCII.
        // The byte loop below then finds it.
        while (i + 32 <= size
               && ((load64(p + i) | load64(p + i + 8) | load64(p + i + 16) | load64(p + i + 24)) & highBits) == 0)
            i += 32;
        while (i < size && p[i] < 0x80)
            ++i;
        if (i == size)
            break;
        std::size_t length = sequenceLength(p + i, size - i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

} // namespace zendrel
