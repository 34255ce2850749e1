#pragma once
// Whitespace "in the wide Unicode sense": what a JavaScript trim removes (space separators,
// line terminators, tab, vertical tab, form feed, U+FEFF).

#include <cstddef>
#include <string_view>

namespace zendrel {

bool isWideSpace(char32_t c);
// Length in bytes of the wide space starting at s[i], or 0 if none starts there.
std::size_t wideSpaceLengthAt(std::string_view s, std::size_t i);
// The text without leading and trailing wide spaces.
std::string_view trimWideSpace(std::string_view s);

} // namespace zendrel
