#pragma once
// Standard base64 (A-Z a-z 0-9 + /, "=" padding) with strict, canonical decoding.

#include <optional>
#include <string>
#include <string_view>

namespace zendrel::base64 {

// Appends the encoding of `bytes` to `out`; chunks of a multiple of 3 bytes concatenate.
void encodeAppend(std::string_view bytes, std::string& out);
std::string encode(std::string_view bytes);

// Decodes `text` into `out`. Answers the decoder's message on malformed input: a length that
// is not a multiple of 4, a byte outside the alphabet, misplaced padding, or non-zero bits in
// the last symbol.
std::optional<std::string> decode(std::string_view text, std::string& out);

} // namespace zendrel::base64
