#pragma once
// Reads a regular expression written for ECMA-262 in Unicode mode (the dialect of JSON Schema
// patterns) and writes a PCRE2 pattern, for UTF and UCP mode, that matches the same strings.

#include "core/result.h"

#include <string>
#include <string_view>

namespace zendrel {

// The PCRE2 pattern, or why the text is not a valid ECMA-262 Unicode-mode pattern. Character
// classes keep their ECMA-262 meaning (\d, \w and \b are ASCII; \s is the ECMA-262 white space
// and line terminator set; `.` stops at line terminators), `^` and `$` anchor the whole subject.
Result<std::string, std::string> translateEcmaRegex(std::string_view pattern);

} // namespace zendrel
