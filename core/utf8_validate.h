#pragma once
// Strict UTF-8 validation: no overlong forms, no surrogates (U+D800..DFFF), nothing above
// U+10FFFF, no truncated sequences.

#include <string_view>

namespace zendrel {

// True when `bytes` is entirely valid UTF-8. Runs of ASCII are checked 32 bytes at a time.
bool isValidUtf8(std::string_view bytes);

} // namespace zendrel
