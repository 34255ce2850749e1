#include "core/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace zendrel {

namespace {

// 2^53: below it every integer-valued double prints as its plain integer digits.
constexpr double kExactIntegerLimit = 9007199254740992.0;

// Writes the digits d1..dk with decimal exponent n (value = 0.d1..dk * 10^n).
void layoutDigits(std::string& out, const char* digits, int k, int n)
{
    if (k <= n && n <= 21) {
        out.append(digits, k);
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out.append(digits, n);
        out.push_back('.');
        out.append(digits + n, k - n);
    } else if (-6 < n && n <= 0) {
        out.append("0.");
        out.append(static_cast<std::size_t>(-n), '0');
        out.append(digits, k);
    } else {
        out.push_back(digits[0]);
        if (k > 1) {
            out.push_back('.');
            out.append(digits + 1, k - 1);
        }
        out.push_back('e');
        out.push_back(n - 1 < 0 ? '-' : '+');
        char exp[8];
        auto r = std::to_chars(exp, exp + sizeof exp, std::abs(n - 1));
        out.append(exp, r.ptr);
    }
}

} // namespace

void appendNumberText(std::string& out, double value)
{
    if (value == 0) {
        out.push_back('0');
        return;
    }
    if (std::isinf(value)) {
        out.append(value < 0 ? "-Infinity" : "Infinity");
        return;
    }
    if (std::isnan(value)) {
        out.append("NaN");
        return;
    }
    char buf[40];
    if (std::abs(value) < kExactIntegerLimit && value == std::trunc(value)) {
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
        out.append(buf, r.ptr);
        return;
    }
    if (value < 0) {
        out.push_back('-');
        value = -value;
    }
    // Scientific form gives the shortest round-trip digits as d[.ddd]e±x.
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const char* e = static_cast<const char*>(std::memchr(buf, 'e', r.ptr - buf));
    char digits[20];
    int k = 0;
    for (const char* p = buf; p < e; ++p)
        if (*p != '.') digits[k++] = *p;
    int exponent = 0;
    std::from_chars(e[1] == '+' ? e + 2 : e + 1, r.ptr, exponent);
    layoutDigits(out, digits, k, exponent + 1);
}

std::string numberText(double value)
{
    std::string out;
    appendNumberText(out, value);
    return out;
}

} // namespace zendrel
