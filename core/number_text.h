#pragma once
// The number text of a double: the shortest digits that read back as the same value, laid out
// as in `1000`, `1.5`, `0.000001`, `1e+21`, `1.5e-7`; zero of either sign is `0`, the
// infinities are `Infinity` and `-Infinity`.

#include <string>

namespace zendrel {

// Appends the number text of `value` to `out`. NaN, which no document holds, is written `NaN`.
void appendNumberText(std::string& out, double value);
std::string numberText(double value);

} // namespace zendrel
