#pragma once
// Texts leaving the program as UTF-8 files or names: lone surrogates (which WTF-8 strings may
// hold) become U+FFFD, and cuts by UTF-16 units never split a surrogate pair.

#include <cstddef>
#include <string>
#include <string_view>

namespace zendrel {

// Appends the text with every lone surrogate replaced by U+FFFD.
void appendWellFormed(std::string& out, std::string_view wtf8);
std::string wellFormed(std::string_view wtf8);
// True when the 3-byte sequence at `pos` (a 0xED lead byte) encodes a surrogate.
bool surrogateAt(std::string_view wtf8, std::size_t pos);
// The longest prefix of at most `units` UTF-16 code units that ends between two characters
// (a cut that would split an astral character ends one unit earlier).
std::string_view cutBeforeUnits(std::string_view text, std::size_t units);

} // namespace zendrel
