/*
 * Recognises wide-space code points and measures or trims them in UTF-8 text. trimWideSpace uses
 * wideSpaceLengthAt to test one character at a time from each end.
 */
#include "core/unicode_space.h"

namespace zendrel {

bool isWideSpace(char32_t c)
{
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

std::size_t wideSpaceLengthAt(std::string_view s, std::size_t i)
{
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    if (i >= s.size()) return 0;
    unsigned char c = b(i);
    if (c < 0x80) return isWideSpace(c) ? 1 : 0;
    // Four-byte leads, stray continuation bytes and sequences cut off by the end give 0, since no
    // wide space lies above U+FFFF. For example, U+3000 is E3 80 80 and gives 3.
    if (c >= 0xC0 && c < 0xE0 && i + 1 < s.size())
        return isWideSpace(char32_t((c & 0x1F) << 6 | (b(i + 1) & 0x3F))) ? 2 : 0;
    if (c >= 0xE0 && c < 0xF0 && i + 2 < s.size())
        return isWideSpace(char32_t((c & 0x0F) << 12 | (b(i + 1) & 0x3F) << 6 | (b(i + 2) & 0x3F))) ? 3 : 0;
    return 0;
}

std::string_view trimWideSpace(std::string_view s)
{
    std::size_t begin = 0;
    while (std::size_t n = wideSpaceLengthAt(s, begin)) begin += n;
    std::size_t end = s.size();
    while (end > begin) {
        // Step back to the start of the last character.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        std::size_t n = wideSpaceLengthAt(s, start);
        // The last character counts only if it is a wide space ending exactly at end, so a cut-off
        // sequence stops the trim.
        if (n == 0 || start + n != end) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

} // namespace zendrel
