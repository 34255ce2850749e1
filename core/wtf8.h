#pragma once
// Helpers on WTF-8 text: UTF-8 that may also hold lone surrogates (U+D800..U+DFFF) as 3-byte
// sequences. Lengths and cuts count UTF-16 code units, the unit every text measure uses.

#include <cstddef>
#include <string>
#include <string_view>

namespace zendrel::wtf8 {

// The code point that stands in for a byte that starts no valid sequence.
inline constexpr char32_t kReplacement = 0xFFFD;

inline bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
inline bool isHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool isLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Decodes the code point starting at byte `pos` and moves `pos` past it; an invalid byte
// decodes as U+FFFD and advances by one. `pos` must be below `text.size()`.
char32_t decode(std::string_view text, std::size_t& pos);

// Number of UTF-16 code units of the text (an astral character counts 2).
std::size_t utf16Length(std::string_view text);

// Appends a code point as WTF-8; a surrogate is written as its own 3-byte sequence.
void appendCodePoint(std::string& out, char32_t c);

// Byte length of the longest prefix of at most `units` UTF-16 code units that ends on a
// code-point boundary; `unitsTaken` (optional) receives its UTF-16 length.
std::size_t prefixBytes(std::string_view text, std::size_t units, std::size_t* unitsTaken = nullptr);

// The first `units` UTF-16 code units of the text. When the cut splits an astral character,
// its high surrogate is kept as a lone surrogate, as cutting the UTF-16 form would.
std::string cutUtf16(std::string_view text, std::size_t units);

// Conversions between WTF-8 and UTF-16; lone surrogates survive both ways, and a surrogate
// pair in UTF-16 becomes one 4-byte sequence.
std::u16string toUtf16(std::string_view text);
std::string fromUtf16(std::u16string_view text);

// Calls `f(char32_t)` for each code point of the text.
template <typename F>
void forEachCodePoint(std::string_view text, F&& f)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80) {
            ++pos;
            f(static_cast<char32_t>(b));
        } else {
            f(decode(text, pos));
        }
    }
}

} // namespace zendrel::wtf8
