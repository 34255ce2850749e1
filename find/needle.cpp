#include "find/needle.h"

#include "core/wtf8.h"
#include "find/lower_case.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>


namespace zendrel {

namespace {

bool hasLoneSurrogate(std::string_view wtf8)
{
    // A surrogate is encoded as ED A0..BF xx.
    for (std::size_t i = 0; i + 1 < wtf8.size(); ++i)
        if (static_cast<unsigned char>(wtf8[i]) == 0xED && static_cast<unsigned char>(wtf8[i + 1]) >= 0xA0)
            return true;
    return false;
}

// True when some character of the text lower-cases to ASCII without being ASCII: U+0130 (C4 B0)
// and U+212A (E2 84 AA).
bool hasNonAsciiLoweringToAscii(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0, n = text.size(); i + 1 < n; ++i) {
        if (p[i] == 0xC4 && p[i + 1] == 0xB0) return true;
        if (p[i] == 0xE2 && i + 2 < n && p[i + 1] == 0x84 && p[i + 2] == 0xAA) return true;
    }
    return false;
}

bool isAsciiText(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

} // namespace

Needle::Needle(std::string_view text)
{
    // Through UTF-16 and back: invalid bytes become U+FFFD and split surrogate pairs join.
    appendLowerCase(m_lowered, wtf8::fromUtf16(wtf8::toUtf16(text)));
    m_ascii = isAsciiText(m_lowered);
    if (hasLoneSurrogate(m_lowered)) m_lowered16 = wtf8::toUtf16(m_lowered);
    if (!m_ascii && m_lowered16.empty()) {
        // The needle's first non-ASCII character: rarer in texts than its letters.
        std::size_t pos = 0;
        while (static_cast<unsigned char>(m_lowered[pos]) < 0x80) ++pos;
        for (char32_t c : codePointsLoweringTo(wtf8::decode(m_lowered, pos))) {
            m_sources.emplace_back();
            wtf8::appendCodePoint(m_sources.back(), c);
        }
    }
}

bool Needle::foundAfterAsciiScan(std::string_view wtf8) const
{
    // Every other character lower-cases to non-ASCII text, which an ASCII needle never meets,
    // except İ and K: only a text holding one of them needs lowering.
    return hasNonAsciiLoweringToAscii(wtf8) && foundByLowerCasing(wtf8);
}

bool Needle::foundNonAscii(std::string_view wtf8) const
{
    // The lower case of ASCII text is ASCII and holds no non-ASCII needle.
    if (isAsciiText(wtf8)) return false;
    if (!m_lowered16.empty()) return foundByLowerCasing(wtf8);
    // Lowering is only worth it when some character lowers to one the needle holds.
    for (const std::string& c : m_sources)
        if (wtf8.find(c) != std::string_view::npos) return foundByLowerCasing(wtf8);
    return false;
}

Needle::Scan Needle::scanAscii(std::string_view text) const
{
    const std::size_t m = m_lowered.size();
    const std::size_t n = text.size();
    // Lowering never makes more ASCII bytes than the text has, so a shorter text cannot hold it.
    if (n < m) return Scan::Absent;
    const auto* h = reinterpret_cast<const unsigned char*>(text.data());
    const auto* needle = reinterpret_cast<const unsigned char*>(m_lowered.data());
    const std::size_t last = n - m; // the last place a match can start
    auto matchesAt = [&](std::size_t at) {
        std::size_t k = 1;
        while (k < m && lowerAsciiByte(h[at + k]) == needle[k]) ++k;
        return k == m;
    };
    const unsigned char first = needle[0];
    const unsigned char firstUpper = first >= 'a' && first <= 'z' ? first - 32 : first;
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    auto zeroBytes = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; }; // no false negatives
    std::uint64_t all = 0; // every byte or-ed: tells whether any is not ASCII
    if constexpr (std::endian::native == std::endian::little) {
        // Eight bytes at a time: the places holding the needle's first letter, either case. The
        // last word overlaps the one before it, or is padded with zeros in a short text.
        auto word = [&](std::uint64_t w, std::size_t base) {
            all |= w;
            std::uint64_t candidates = zeroBytes(w ^ (first * kOnes)) | zeroBytes(w ^ (firstUpper * kOnes));
            for (; candidates; candidates &= candidates - 1) {
                std::size_t at = base + std::countr_zero(candidates) / 8;
                if (at > last) break;
                if (lowerAsciiByte(h[at]) == first && matchesAt(at)) return true;
            }
            return false;
        };
        std::uint64_t w = 0;
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::memcpy(&w, h + i, 8);
            if (word(w, i)) return Scan::Found;
        }
        if (i < n) {
            std::size_t base = n >= 8 ? n - 8 : 0;
            w = 0;
            std::memcpy(&w, h + base, std::min<std::size_t>(n, 8));
            if (word(w, base)) return Scan::Found;
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            all |= h[i];
            if (i <= last && lowerAsciiByte(h[i]) == first && matchesAt(i)) return Scan::Found;
        }
    }
    return all & kHighs ? Scan::AbsentNonAscii : Scan::Absent;
}

bool Needle::foundByLowerCasing(std::string_view wtf8) const
{
    m_scratch.clear();
    appendLowerCase(m_scratch, wtf8);
    if (m_lowered16.empty()) return m_scratch.find(m_lowered) != std::string::npos;
    // A lone surrogate in the needle may meet half of a pair in the text: compare UTF-16 units.
    return wtf8::toUtf16(m_scratch).find(m_lowered16) != std::u16string::npos;
}

} // namespace zendrel
