#include "core/scalar_entry.h"

#include "core/text_forms.h"
#include "core/unicode_space.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zendrel {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Matches -?\d+(\.\d+)?([eE][+-]?\d+)? as a whole; the leading-zero alternatives of the entry
// pattern all reduce to "one or more digits".
bool isNumberEntry(std::string_view s)
{
    std::size_t i = 0;
    auto digits = [&] {
        std::size_t start = i;
        while (i < s.size() && isDigit(s[i])) ++i;
        return i > start;
    };
    if (i < s.size() && s[i] == '-') ++i;
    if (!digits()) return false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == s.size();
}

// Decimal exponent of the literal's leading significant digit (1e3 -> 3, 0.05 -> -2), saturated.
// Only used to tell an overflow from an underflow, both of which from_chars reports alike.
std::int64_t magnitudeOf(std::string_view s)
{
    std::size_t i = s[0] == '-' ? 1 : 0;
    std::size_t intStart = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    std::string_view intPart = s.substr(intStart, i - intStart);
    std::int64_t lead = 0;
    if (std::size_t first = intPart.find_first_not_of('0'); first != std::string_view::npos) {
        lead = static_cast<std::int64_t>(intPart.size() - first) - 1;
    } else {
        lead = -1;
        if (i < s.size() && s[i] == '.')
            for (++i; i < s.size() && s[i] == '0'; ++i) --lead;
    }
    while (i < s.size() && s[i] != 'e' && s[i] != 'E') ++i;
    std::int64_t exponent = 0;
    if (i < s.size()) {
        ++i;
        bool negative = s[i] == '-';
        if (s[i] == '+' || s[i] == '-') ++i;
        for (; i < s.size(); ++i) exponent = std::min<std::int64_t>(exponent * 10 + (s[i] - '0'), 1'000'000'000'000);
        if (negative) exponent = -exponent;
    }
    return lead + exponent;
}

ScalarEntryResult numberEntry(std::string_view s)
{
    double value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone: an underflow rounds to a signed zero, an overflow
        // to an infinity.
        if (magnitudeOf(s) >= 0) return ScalarEntryResult::failure("Number out of range");
        value = s[0] == '-' ? -0.0 : 0.0;
    } else if (ec != std::errc() || end != s.data() + s.size() || std::isinf(value)) {
        return ScalarEntryResult::failure("Number out of range");
    }
    return ScalarEntryResult::success(Scalar::fromNumber(value));
}

} // namespace

ScalarEntryResult parseScalarEntry(std::string_view text)
{
    std::string_view t = trimWideSpace(text);
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
        return ScalarEntryResult::success(Scalar::fromString(std::string(t.substr(1, t.size() - 2))));
    if (t == "true") return ScalarEntryResult::success(Scalar::fromBool(true));
    if (t == "false") return ScalarEntryResult::success(Scalar::fromBool(false));
    if (t == "null") return ScalarEntryResult::success(Scalar::null());
    if (isNumberEntry(t)) return numberEntry(t);
    return ScalarEntryResult::success(Scalar::fromString(std::string(text)));
}

std::string editText(const Scalar& value)
{
    if (value.kind != ValueKind::String) return scalarText(value);
    // Quoting whenever the bare text reads back as something else keeps "press Enter at once"
    // a no-op, also for strings such as `"a"` or `1e400`.
    ScalarEntryResult bare = parseScalarEntry(value.string);
    if (bare.ok && bare.type == ValueKind::String && bare.value.string == value.string) return value.string;
    return '"' + value.string + '"';
}

} // namespace zendrel
