#include "analysis/validation/decimal_multiple.h"

#include <charconv>
#include <cmath>

namespace zendrel {

namespace {

using Wide = unsigned __int128;

// (base^exponent) mod m, for m > 0.
std::uint64_t powerMod(std::uint64_t base, unsigned exponent, std::uint64_t m)
{
    Wide result = 1 % m, b = base % m;
    while (exponent) {
        if (exponent & 1) result = result * b % m;
        b = b * b % m;
        exponent >>= 1;
    }
    return static_cast<std::uint64_t>(result);
}

} // namespace

DecimalNumber decimalOf(double value)
{
    DecimalNumber d;
    if (!std::isfinite(value)) return d;
    d.finite = true;
    if (value == 0) return d;
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    if (ec != std::errc()) return d;
    // "d.ddde±x": collect the digits, then the exponent minus the digits after the point.
    int fraction = 0;
    bool afterPoint = false;
    char* p = buffer;
    for (; p < end && *p != 'e'; ++p) {
        if (*p == '.') { afterPoint = true; continue; }
        d.digits = d.digits * 10 + std::uint64_t(*p - '0');
        if (afterPoint) ++fraction;
    }
    int exponent = 0;
    if (p < end) {
        const char* digits = p + 1;
        if (digits < end && *digits == '+') ++digits; // from_chars reads no plus sign
        std::from_chars(digits, end, exponent);
    }
    d.exponent = exponent - fraction;
    while (d.digits && d.digits % 10 == 0) {
        d.digits /= 10;
        ++d.exponent;
    }
    return d;
}

bool isMultipleOf(double value, const DecimalNumber& divisor)
{
    DecimalNumber v = decimalOf(value);
    if (!v.finite || !divisor.finite || divisor.digits == 0) return false;
    if (v.digits == 0) return true;
    if (v.exponent >= divisor.exponent) {
        std::uint64_t scale = powerMod(10, unsigned(v.exponent - divisor.exponent), divisor.digits);
        return static_cast<std::uint64_t>(Wide(v.digits % divisor.digits) * scale % divisor.digits) == 0;
    }
    // The value has finer digits than the divisor: it needs divisor.digits x 10^k to divide it.
    int k = divisor.exponent - v.exponent;
    if (k >= 20) return false; // 10^20 exceeds any 17-digit mantissa
    Wide needed = divisor.digits;
    for (int i = 0; i < k; ++i) needed *= 10;
    return Wide(v.digits) % needed == 0;
}

} // namespace zendrel
