#include "find/needle.h"

#include "core/wtf8.h"
#include "find/lower_case.h"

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
    const char* p = text.data();
    const char* end = p + text.size();
    while ((p = static_cast<const char*>(std::memchr(p, 0xC4, end - p))) && p + 1 < end) {
        if (static_cast<unsigned char>(p[1]) == 0xB0) return true;
        ++p;
    }
    p = text.data();
    while ((p = static_cast<const char*>(std::memchr(p, 0xE2, end - p))) && p + 2 < end) {
        if (static_cast<unsigned char>(p[1]) == 0x84 && static_cast<unsigned char>(p[2]) == 0xAA) return true;
        ++p;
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
}

bool Needle::foundIn(std::string_view wtf8) const
{
    if (m_lowered.empty()) return true;
    if (m_ascii) {
        // Every other character lower-cases to non-ASCII text, which an ASCII needle never
        // meets; so the ASCII letters can be lowered in place.
        if (foundInAscii(wtf8)) return true;
        return !isAsciiText(wtf8) && hasNonAsciiLoweringToAscii(wtf8) && foundByLowerCasing(wtf8);
    }
    // The lower case of ASCII text is ASCII and holds no non-ASCII needle.
    if (isAsciiText(wtf8)) return false;
    return foundByLowerCasing(wtf8);
}

bool Needle::foundInAscii(std::string_view text) const
{
    const std::size_t m = m_lowered.size();
    if (m == 0) return true;
    if (text.size() < m) return false;
    const auto* h = reinterpret_cast<const unsigned char*>(text.data());
    const auto* n = reinterpret_cast<const unsigned char*>(m_lowered.data());
    const unsigned char first = n[0];
    const std::size_t last = text.size() - m;
    for (std::size_t i = 0; i <= last; ++i) {
        if (lowerAsciiByte(h[i]) != first) continue;
        std::size_t k = 1;
        while (k < m && lowerAsciiByte(h[i + k]) == n[k]) ++k;
        if (k == m) return true;
    }
    return false;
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
