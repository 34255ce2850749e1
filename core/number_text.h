#pragma once
// The number text of a double: the shortest digits that read back as the same value, laid out
// as in `1000`, `1.5`, `0.000001`, `1e+21`, `1.5e-7`; zero of either sign is `0`, the
// infinities are `Infinity` and `-Infinity`.

#include <string>
#include <string_view>

namespace zendrel {

// Appends the number text of `value` to `out`. NaN, which no document holds, is written `NaN`.
void appendNumberText(std::string& out, double value);
std::string numberText(double value);

// True when the number text of `value`, the double read from the JSON number `literal`, says
// another number than the literal does: an overflow to an infinity, an underflow to zero, or
// digits a double cannot hold (integers beyond 2^53, more than 17 significant digits).
bool numberTextMisstates(std::string_view literal, double value);

// The double nearest to a decimal literal (an optional `-`, digits, an optional fraction and
// exponent); beyond the double range an infinity, below it a zero, with the literal's sign.
double decimalValue(std::string_view literal);
// The value of a literal that from_chars found out of range: an infinity when it is too large,
// a zero when too small. Leading zeros of the integer part must not be more than one.
double outOfRangeDecimal(std::string_view literal);

} // namespace zendrel
