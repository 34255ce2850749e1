#pragma once
// Finds the first syntax error of a text (comments and trailing commas refused) and places it
// by line and UTF-16 column.

#include "core/parse_error.h"
#include "core/tolerant_parse.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace zendrel {

// The first error the tolerant parse reports, as its code and byte offset; nullopt when the
// text is valid JSON.
std::optional<std::pair<ParseErrorCode, std::size_t>> firstTolerantError(std::string_view text);

// 1-based column of `byteOffset`: the UTF-16 code units from just after the last LF before it
// (or the start of text) up to it, plus 1. A character beyond U+FFFF counts 2.
std::int64_t utf16ColumnOf(std::string_view text, std::size_t byteOffset);

// Line (1 + LFs before the offset), column (utf16ColumnOf) and code name of a located error.
ParseError parseErrorAt(std::string_view text, ParseErrorCode code, std::size_t byteOffset);

// The first syntax error of `text`, or line 1, column 1, "Invalid JSON" when none is found.
// Never fails.
ParseError locateError(std::string_view text);

} // namespace zendrel
