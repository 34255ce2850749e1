/*
 * Converts between doubles and JSON number text. appendNumberText prints integers below 2^53 as
 * plain digits. Other values take the shortest round-trip digits from std::to_chars in scientific
 * form, and layoutDigits places them as an integer, a fraction or an exponent form, chosen by
 * their decimal exponent. numberTextMisstates checks those same digits against the literal through
 * sameDecimal. decimalValue parses with from_chars and, on a range error, lets outOfRangeDecimal
 * choose an infinity or a zero from the literal's magnitude.
 */
#include "core/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace zendrel {

namespace {

// 2^53: below it every integer-valued double prints as its plain integer digits.
constexpr double kExactIntegerLimit = 9007199254740992.0;

// Writes the digits d1..dk with decimal exponent n (value = 0.d1..dk * 10^n).
void layoutDigits(std::string& out, const char* digits, int k, int n)
{
    // Case n >= k gives an integer with trailing zeros: digits "15" with n 4 give 1500. The limit
    // of 21 sends 1e21 (n 22) to exponent form.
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
        // The printed exponent is n - 1, because the value is d1.d2..dk times 10^(n-1).
        out.push_back(n - 1 < 0 ? '-' : '+');
        char exp[8];
        auto r = std::to_chars(exp, exp + sizeof exp, std::abs(n - 1));
        out.append(exp, r.ptr);
    }
}

// Whether `literal` is the decimal 0.d1..dk times 10^n (d without trailing zeros, k >= 1).
bool sameDecimal(std::string_view literal, const char* d, int k, long long n)
{
    std::size_t i = literal.empty() || literal[0] != '-' ? 0 : 1;
    long long exp10 = 0;
    int matched = 0;
    bool started = false, afterPoint = false;
    for (; i < literal.size() && literal[i] != 'e' && literal[i] != 'E'; ++i) {
        char c = literal[i];
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        // Leading zeros only shift the exponent: "0.0015" ends with exp10 -2 and digits 15, that
        // is 0.15 × 10^-2.
        if (!started && c == '0') {
            exp10 -= afterPoint ? 1 : 0;
            continue;
        }
        started = true;
        exp10 += afterPoint ? 0 : 1;
        // Digits past the k significant ones must all be zeros, so "1.50" matches "15" but "1.51"
        // does not.
        if (matched < k) {
            if (c != d[matched++]) return false;
        } else if (c != '0') {
            return false;
        }
    }
    if (!started || matched < k) return false;
    long long exponent = 0;
    bool negative = false;
    if (i < literal.size()) {
        ++i;
        if (i < literal.size() && (literal[i] == '+' || literal[i] == '-')) negative = literal[i++] == '-';
        // The clamp keeps a long run of exponent digits from overflowing long long.
        for (; i < literal.size(); ++i) exponent = std::min<long long>(exponent * 10 + (literal[i] - '0'), 1000000000LL);
    }
    return exp10 + (negative ? -exponent : exponent) == n;
}

} // namespace

bool numberTextMisstates(std::string_view literal, double value)
{
    if (std::isinf(value) || std::isnan(value)) return true;
    // A zero counts only when a nonzero digit follows it, so trailing zeros are not significant:
    // "1500" gives 2, "1.05" gives 3, "0.001" gives 1.
    int significant = 0, pending = 0;
    bool started = false;
    for (char c : literal) {
        if (c == 'e' || c == 'E') break;
        if (c < '0' || c > '9') continue;
        if (c == '0') {
            pending += started ? 1 : 0;
            continue;
        }
        started = true;
        significant += pending + 1;
        pending = 0;
    }
    // A zero literal such as "0.000" has no significant digits and reads back correctly.
    if (value == 0) return significant > 0; // an underflow
    // Up to 15 significant digits every normal double reads back as the literal's decimal.
    if (significant <= 15 && std::abs(value) >= 2.2250738585072014e-308) return false;
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, std::abs(value), std::chars_format::scientific);
    const char* e = static_cast<const char*>(std::memchr(buf, 'e', std::size_t(r.ptr - buf)));
    char digits[24];
    int k = 0;
    for (const char* p = buf; p < e; ++p)
        if (*p != '.') digits[k++] = *p;
    while (k > 1 && digits[k - 1] == '0') --k;
    int exponent = 0;
    std::from_chars(e[1] == '+' ? e + 2 : e + 1, r.ptr, exponent);
    // Scientific d.ddd e x equals 0.dddd × 10^(x+1), hence exponent + 1.
    return !sameDecimal(literal, digits, k, exponent + 1);
}

void appendNumberText(std::string& out, double value)
{
    // -0.0 compares equal to 0, so it also prints as 0.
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
    // Magnitudes below 2^53 fit long long exactly, so -42.0 prints as -42. Larger integral values
    // fall through, which gives 1e21 its exponent form.
    if (std::abs(value) < kExactIntegerLimit && value == std::trunc(value)) {
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
        out.append(buf, r.ptr);
        return;
    }
    // The sign is written here because layoutDigits handles only unsigned digits.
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
    // from_chars accepts a leading minus but not a plus, so only '+' is skipped. For example
    // "1.5e-07" gives digits 15, exponent -7 and n -6.
    std::from_chars(e[1] == '+' ? e + 2 : e + 1, r.ptr, exponent);
    layoutDigits(out, digits, k, exponent + 1);
}

std::string numberText(double value)
{
    std::string out;
    appendNumberText(out, value);
    return out;
}

double outOfRangeDecimal(std::string_view literal)
{
    // Decided by the decimal exponent of the first significant digit.
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const char* q = literal.data();
    const char* end = q + literal.size();
    bool negative = q < end && *q == '-';
    if (negative) ++q;
    long long intDigits = 0, fractionZeros = 0;
    while (q < end && isDigit(*q)) { ++intDigits; ++q; }
    // This is true only when the integer part is exactly "0", the form decimalValue leaves after
    // trimming.
    bool intIsZero = intDigits == 1 && q[-1] == '0';
    if (q < end && *q == '.') {
        ++q;
        while (q < end && *q == '0') { ++fractionZeros; ++q; }
        while (q < end && isDigit(*q)) ++q;
    }
    long long exponent = 0;
    if (q < end && (*q == 'e' || *q == 'E')) {
        ++q;
        bool expNegative = false;
        if (q < end && (*q == '+' || *q == '-')) { expNegative = *q == '-'; ++q; }
        for (; q < end && isDigit(*q); ++q) exponent = std::min<long long>(exponent * 10 + (*q - '0'), 1000000000LL);
        if (expNegative) exponent = -exponent;
    }
    // The decimal position of the first significant digit decides the result: "12e400" gives 2 +
    // 400 > 0, so an infinity; "0.000123e-400" gives -3 - 400, so a zero.
    long long magnitude = (intIsZero ? -fractionZeros : intDigits) + exponent;
    double result = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -result : result;
}

double decimalValue(std::string_view literal)
{
    // Leading zeros change neither the value nor the range, but would mislead the range test.
    if (literal.empty()) return 0;
    std::string trimmed(literal);
    std::size_t digits = trimmed[0] == '-' ? 1 : 0;
    std::size_t zeros = 0;
    // Leading zeros are dropped, but one is kept before a non-digit: "-007.5" becomes "-7.5",
    // "00.5" becomes "0.5", and "0" stays as it is.
    while (digits + zeros + 1 < trimmed.size() && trimmed[digits + zeros] == '0'
           && trimmed[digits + zeros + 1] >= '0' && trimmed[digits + zeros + 1] <= '9')
        ++zeros;
    trimmed.erase(digits, zeros);
    double value = 0;
    auto [end, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    // After a range error from_chars leaves value unset, so the direction and sign are rebuilt
    // from the literal's text.
    if (ec == std::errc::result_out_of_range) return outOfRangeDecimal(trimmed);
    return value;
}

} // namespace zendrel
