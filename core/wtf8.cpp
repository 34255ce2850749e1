/*
 * Decodes and encodes WTF-8 and measures it in UTF-16 code units. decode reads one code point,
 * giving U+FFFD for a bad byte. utf16Length, prefixBytes, cutUtf16 and toUtf16 build on decode,
 * while appendCodePoint writes code points back, surrogates included. An astral character counts
 * as two units; every other decoded code point, including a replacement, counts as one.
 */
#include "core/wtf8.h"

#include <cstdint>
#include <cstring>

namespace zendrel::wtf8 {

namespace {

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// True when the 8 bytes at `p` are all ASCII.
bool asciiWord(const char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return (w & 0x8080808080808080ull) == 0;
}

int unitsOf(char32_t c) { return c >= 0x10000 ? 2 : 1; }

} // namespace

char32_t decode(std::string_view text, std::size_t& pos)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t n = text.size();
    unsigned char b0 = s[pos];
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    // Lead byte ranges exclude overlong forms; second-byte ranges come from the lead.
    int len = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) len = 2;
    else if (b0 == 0xE0) { len = 3; lo = 0xA0; }
    else if (b0 >= 0xE1 && b0 <= 0xEF) len = 3; // 0xED includes the surrogates: WTF-8
    else if (b0 == 0xF0) { len = 4; lo = 0x90; }
    else if (b0 >= 0xF1 && b0 <= 0xF3) len = 4;
    else if (b0 == 0xF4) { len = 4; hi = 0x8F; }
    // An invalid or truncated sequence advances by one byte only, so the following byte is decoded
    // afresh. The pos + len check keeps every read inside the text.
    if (len == 0 || pos + len > n || s[pos + 1] < lo || s[pos + 1] > hi) {
        ++pos;
        return kReplacement;
    }
    for (int i = 2; i < len; ++i) {
        if (!isContinuation(s[pos + i])) {
            ++pos;
            return kReplacement;
        }
    }
    // For example, E2 82 AC: 0xE2 & 0x0F = 0x2, then (0x2 << 6) | 0x02 = 0x82, then (0x82 << 6) |
    // 0x2C = 0x20AC.
    char32_t c = b0 & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (int i = 1; i < len; ++i) c = (c << 6) | (s[pos + i] & 0x3F);
    pos += len;
    return c;
}

std::size_t utf16Length(std::string_view text)
{
    std::size_t units = 0;
    std::size_t pos = 0;
    const std::size_t n = text.size();
    while (pos < n) {
        // Eight ASCII bytes count as eight units. Otherwise one ASCII byte or one decoded
        // character is taken.
        if (pos + 8 <= n && asciiWord(text.data() + pos)) {
            pos += 8;
            units += 8;
        } else if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            ++units;
        } else {
            units += unitsOf(decode(text, pos));
        }
    }
    return units;
}

void appendCodePoint(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        char b[2] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        out.append(b, 2);
    } else if (c < 0x10000) {
        char b[3] = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                     static_cast<char>(0x80 | (c & 0x3F))};
        out.append(b, 3);
    } else {
        if (c > 0x10FFFF) c = kReplacement;
        char b[4] = {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                     static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
        out.append(b, 4);
    }
}

std::size_t prefixBytes(std::string_view text, std::size_t units, std::size_t* unitsTaken)
{
    std::size_t taken = 0;
    std::size_t pos = 0;
    const std::size_t n = text.size();
    while (pos < n && taken < units) {
        // The eight-byte step is used only when at least eight units remain, so it never
        // overshoots the limit.
        if (pos + 8 <= n && units - taken >= 8 && asciiWord(text.data() + pos)) {
            pos += 8;
            taken += 8;
            continue;
        }
        std::size_t next = pos;
        int u = unitsOf(decode(text, next));
        // An astral character that needs two units when only one is left stops the prefix before
        // it. For example, "a" then U+1F600 with units = 2 returns 1 byte, with taken = 1.
        if (taken + u > units) break;
        taken += u;
        pos = next;
    }
    if (unitsTaken) *unitsTaken = taken;
    return pos;
}

std::string cutUtf16(std::string_view text, std::size_t units)
{
    std::size_t taken = 0;
    std::size_t bytes = prefixBytes(text, units, &taken);
    std::string out(text.substr(0, bytes));
    // taken falls short of units only when the next character is astral, since any other character
    // fits in the one unit left. Its high surrogate is appended as 3 bytes; for U+1F600 that is
    // 0xD800 + (0xF600 >> 10) = 0xD83D.
    if (taken < units && bytes < text.size()) {
        // The next character is astral and only its first unit fits.
        std::size_t pos = bytes;
        char32_t c = decode(text, pos);
        appendCodePoint(out, 0xD800 + ((c - 0x10000) >> 10));
    }
    return out;
}

std::u16string toUtf16(std::string_view text)
{
    std::u16string out;
    // Each code point needs at least as many bytes as UTF-16 units, so the byte count bounds the
    // result.
    out.reserve(text.size());
    forEachCodePoint(text, [&](char32_t c) {
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    });
    return out;
}

std::string fromUtf16(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Only a high surrogate directly followed by a low one is joined. A lone surrogate is
        // written in its own 3-byte form.
        if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        appendCodePoint(out, c);
    }
    return out;
}

} // namespace zendrel::wtf8
