#pragma once
// The Unicode default lower case of a text, the same for every user's locale: the full mapping
// of each character (İ becomes i and a combining dot) and Σ as ς at the end of a word.

#include <string>
#include <string_view>
#include <vector>

namespace zendrel {

// Appends the lower case of WTF-8 text to `out`; lone surrogates stay as they are.
void appendLowerCase(std::string& out, std::string_view wtf8);
std::string lowerCase(std::string_view wtf8);

// Every code point whose lower case holds `c` (a lower-cased code point), `c` included.
std::vector<char32_t> codePointsLoweringTo(char32_t c);

// ASCII letters lowered, every other byte left alone.
inline unsigned char lowerAsciiByte(unsigned char b) { return b >= 'A' && b <= 'Z' ? b + 32 : b; }

} // namespace zendrel
