/*
 * Tests strings against the formats `format` asserts. formatByName turns a format name into a
 * FormatKind and matchesFormat dispatches that kind to a checker. Hostnames, IP addresses, URIs
 * and ECMA regex patterns are checked by other modules, while dates, times, durations, email,
 * UUID, JSON pointers and URI templates are parsed here. The small readers share a position passed
 * by reference and move it past what they consume. Each public entry point starts at 0 and accepts
 * only when the reader ends exactly at the end of the text.
 */
#include "analysis/validation/schema_formats.h"

#include "analysis/validation/hostname_format.h"
#include "analysis/validation/ip_address.h"
#include "analysis/validation/schema_regex.h"
#include "analysis/validation/schema_resources.h"
#include "analysis/validation/uri_reference.h"

#include <array>
#include <utility>

namespace zendrel {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Reads exactly `n` ASCII digits at `pos`.
bool digits(std::string_view s, std::size_t& pos, std::size_t n, int& value)
{
    // Fails without touching `pos` when fewer than `n` characters remain; a non-digit also fails,
    // but `value` may then hold a partial number.
    if (pos + n > s.size()) return false;
    value = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!isDigit(s[pos + i])) return false;
        value = value * 10 + (s[pos + i] - '0');
    }
    pos += n;
    return true;
}

bool expect(std::string_view s, std::size_t& pos, char c)
{
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

// Expects `month` in 1..12; readDate checks that range first, and short-circuit evaluation keeps
// the table from being indexed out of bounds.
int daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 2024 is leap, 1900 is not (divisible by 100), 2000 is (divisible by 400).
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

bool readDate(std::string_view s, std::size_t& pos)
{
    int year, month, day;
    if (!digits(s, pos, 4, year) || !expect(s, pos, '-') || !digits(s, pos, 2, month) || !expect(s, pos, '-')
        || !digits(s, pos, 2, day))
        return false;
    return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

bool readTime(std::string_view s, std::size_t& pos)
{
    int hour, minute, second;
    if (!digits(s, pos, 2, hour) || !expect(s, pos, ':') || !digits(s, pos, 2, minute) || !expect(s, pos, ':')
        || !digits(s, pos, 2, second))
        return false;
    // Second 60 passes here only as a possible leap second; it is checked against the offset once
    // the offset is known.
    if (hour > 23 || minute > 59 || second > 60) return false;
    if (pos < s.size() && s[pos] == '.') {
        std::size_t start = ++pos;
        while (pos < s.size() && isDigit(s[pos])) ++pos;
        // A '.' must be followed by at least one digit, so "12:00:00.Z" fails.
        if (pos == start) return false;
    }
    // An offset is mandatory; a time ending after the seconds fails.
    if (pos >= s.size()) return false;
    int offsetMinutes = 0;
    if (s[pos] == 'Z' || s[pos] == 'z') {
        ++pos;
    } else if (s[pos] == '+' || s[pos] == '-') {
        int sign = s[pos++] == '-' ? -1 : 1, oh, om;
        if (!digits(s, pos, 2, oh) || !expect(s, pos, ':') || !digits(s, pos, 2, om) || oh > 23 || om > 59) return false;
        offsetMinutes = sign * (oh * 60 + om);
    } else {
        return false;
    }
    if (second == 60) {
        // A leap second is the last second of a UTC day.
        int utc = ((hour * 60 + minute - offsetMinutes) % 1440 + 1440) % 1440;
        if (utc != 23 * 60 + 59) return false;
    }
    return true;
}

// Units of one part of a duration, which must form an unbroken run of `order` (Y M D, or H M S).
bool durationPart(std::string_view s, std::size_t& pos, std::string_view order, bool& any)
{
    // `next` is the lowest unit still allowed; once one unit is seen, each further unit must be
    // the very next in `order`, so "1Y1M" passes but "1Y1D" and "1M1Y" fail.
    std::size_t next = 0;
    while (pos < s.size() && isDigit(s[pos])) {
        while (pos < s.size() && isDigit(s[pos])) ++pos;
        // Digits at the end of the text with no unit letter fail.
        if (pos >= s.size()) return false;
        std::size_t unit = order.find(s[pos]);
        if (unit == std::string_view::npos || unit < next || (any && unit != next)) return false;
        next = unit + 1;
        any = true;
        ++pos;
    }
    return true;
}

bool isEmail(std::string_view s)
{
    std::size_t at;
    // Quoted local part: printable ASCII only, a backslash skips the character after it, and an
    // empty "" is rejected.
    if (!s.empty() && s[0] == '"') {
        std::size_t pos = 1;
        while (pos < s.size() && s[pos] != '"') {
            unsigned char c = static_cast<unsigned char>(s[pos]);
            if (c < 0x20 || c > 0x7E) return false;
            pos += s[pos] == '\\' ? 2 : 1;
        }
        if (pos >= s.size() || pos == 1) return false;
        at = pos + 1;
        if (at >= s.size() || s[at] != '@') return false;
    } else {
        // The last '@' splits off the domain, so the unquoted local part cannot itself contain
        // '@'; an empty local part fails.
        at = s.rfind('@');
        if (at == std::string_view::npos || at == 0) return false;
        std::string_view local = s.substr(0, at);
        // Dot-atom rule: no leading, trailing or doubled dots.
        if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos) return false;
        for (char c : local) {
            bool atext = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c)
                || std::string_view("!#$%&'*+-/=?^_`{|}~.").find(c) != std::string_view::npos;
            if (!atext) return false;
        }
    }
    std::string_view domain = s.substr(at + 1);
    // A bracketed domain is an address literal, either "IPv6:" followed by an IPv6 address or a
    // bare IPv4 address; anything else must be a hostname.
    if (domain.size() >= 2 && domain.front() == '[' && domain.back() == ']') {
        std::string_view literal = domain.substr(1, domain.size() - 2);
        if (literal.substr(0, 5) == "IPv6:") return isIpv6Address(literal.substr(5));
        return isIpv4Address(literal);
    }
    return isHostname(domain);
}

bool isUuid(std::string_view s)
{
    if (s.size() != 36) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Only the 8-4-4-4-12 layout of hex digits is checked; version and variant digits are not.
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? s[i] != '-' : !isHex(s[i])) return false;
    }
    return true;
}

bool isJsonPointer(std::string_view s) { return jsonPointerTokens(s).has_value(); }

bool isRelativeJsonPointer(std::string_view s)
{
    std::size_t pos = 0;
    while (pos < s.size() && isDigit(s[pos])) ++pos;
    // A non-negative integer with no leading zero ("0" passes, "01" fails), then either "#" or a
    // JSON pointer.
    if (pos == 0 || (pos > 1 && s[0] == '0')) return false;
    std::string_view rest = s.substr(pos);
    return rest == "#" || isJsonPointer(rest);
}

bool isJsonPointerUriFragment(std::string_view s)
{
    if (s.empty() || s[0] != '#') return false;
    std::string_view fragment = s.substr(1);
    // The whole text, '#' included, must be a URI reference; only the fragment after '#' is
    // percent-decoded and then parsed as a pointer, and a decoding failure rejects it.
    if (!isUriReference(s)) return false;
    auto decoded = percentDecode(fragment);
    return decoded && isJsonPointer(*decoded);
}

bool isVarName(std::string_view name)
{
    // Dots may only separate name parts, and a percent sign must start a %XX escape of two hex
    // digits, which is skipped as a unit.
    if (name.empty() || name.front() == '.' || name.back() == '.' || name.find("..") != std::string_view::npos) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '%') {
            if (i + 2 >= name.size() || !isHex(name[i + 1]) || !isHex(name[i + 2])) return false;
            i += 2;
        } else if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_' || c == '.')) {
            return false;
        }
    }
    return true;
}

bool isVarSpec(std::string_view varspec)
{
    // An explode modifier '*' and a ":length" prefix are exclusive; the length is 1 to 4 digits
    // without a leading zero.
    if (!varspec.empty() && varspec.back() == '*') return isVarName(varspec.substr(0, varspec.size() - 1));
    std::size_t colon = varspec.find(':');
    if (colon == std::string_view::npos) return isVarName(varspec);
    std::string_view length = varspec.substr(colon + 1);
    if (length.empty() || length.size() > 4 || length[0] == '0') return false;
    for (char c : length)
        if (!isDigit(c)) return false;
    return isVarName(varspec.substr(0, colon));
}

bool isUriTemplate(std::string_view s)
{
    for (std::size_t pos = 0; pos < s.size(); ++pos) {
        unsigned char c = static_cast<unsigned char>(s[pos]);
        if (c == '{') {
            // An expression runs to the first '}', so a '{' inside it reaches isVarName and is
            // rejected; an unclosed '{' fails.
            std::size_t close = s.find('}', pos);
            if (close == std::string_view::npos) return false;
            std::string_view body = s.substr(pos + 1, close - pos - 1);
            // At most one operator character is dropped, and every comma-separated piece that
            // follows, including an empty one, must be a valid varspec.
            if (!body.empty() && std::string_view("+#./;?&").find(body[0]) != std::string_view::npos) body.remove_prefix(1);
            std::size_t start = 0;
            while (true) {
                std::size_t comma = body.find(',', start);
                if (!isVarSpec(body.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)))
                    return false;
                if (comma == std::string_view::npos) break;
                start = comma + 1;
            }
            pos = close;
        } else if (c == '%') {
            if (pos + 2 >= s.size() || !isHex(s[pos + 1]) || !isHex(s[pos + 2])) return false;
            pos += 2;
        } else if (c < 0x21 || c == 0x7F || std::string_view("\"<>\\^`|}").find(char(c)) != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

} // namespace

bool isFullDate(std::string_view text)
{
    std::size_t pos = 0;
    return readDate(text, pos) && pos == text.size();
}

bool isFullTime(std::string_view text)
{
    std::size_t pos = 0;
    return readTime(text, pos) && pos == text.size();
}

bool isDateTime(std::string_view text)
{
    std::size_t pos = 0;
    // The date and time are joined by 'T' or 't' only.
    if (!readDate(text, pos) || pos >= text.size() || (text[pos] != 'T' && text[pos] != 't')) return false;
    ++pos;
    return readTime(text, pos) && pos == text.size();
}

bool isDuration(std::string_view s)
{
    std::size_t pos = 0;
    // "P" alone fails.
    if (!expect(s, pos, 'P') || pos >= s.size()) return false;
    std::size_t weeks = pos;
    while (weeks < s.size() && isDigit(s[weeks])) ++weeks;
    // The week form stands alone: digits followed by 'W' and nothing more, as in "P3W".
    if (weeks > pos && weeks + 1 == s.size() && s[weeks] == 'W') return true;
    bool anyDate = false, anyTime = false;
    if (!durationPart(s, pos, "YMD", anyDate)) return false;
    if (pos < s.size() && s[pos] == 'T') {
        ++pos;
        // A 'T' must be followed by at least one time unit, so "P1DT" fails.
        if (!durationPart(s, pos, "HMS", anyTime) || !anyTime) return false;
    }
    // At least one unit is required overall.
    return pos == s.size() && (anyDate || anyTime);
}

std::optional<FormatKind> formatByName(std::string_view name)
{
    static constexpr std::pair<std::string_view, FormatKind> table[] = {
        {"date", FormatKind::Date}, {"time", FormatKind::Time}, {"date-time", FormatKind::DateTime},
        {"duration", FormatKind::Duration}, {"uri", FormatKind::Uri}, {"uri-reference", FormatKind::UriReference},
        {"uri-template", FormatKind::UriTemplate}, {"url", FormatKind::Url}, {"email", FormatKind::Email},
        {"hostname", FormatKind::Hostname}, {"ipv4", FormatKind::Ipv4}, {"ipv6", FormatKind::Ipv6},
        {"regex", FormatKind::Regex}, {"uuid", FormatKind::Uuid}, {"json-pointer", FormatKind::JsonPointer},
        {"json-pointer-uri-fragment", FormatKind::JsonPointerUriFragment},
        {"relative-json-pointer", FormatKind::RelativeJsonPointer}};
    // Linear search of the table; names are case-sensitive and any unlisted name yields nullopt.
    for (const auto& [text, kind] : table)
        if (text == name) return kind;
    return std::nullopt;
}

bool matchesFormat(FormatKind format, std::string_view text)
{
    switch (format) {
    case FormatKind::Date: return isFullDate(text);
    case FormatKind::Time: return isFullTime(text);
    case FormatKind::DateTime: return isDateTime(text);
    case FormatKind::Duration: return isDuration(text);
    // "url" is tested exactly like "uri".
    case FormatKind::Uri: case FormatKind::Url: return isUri(text);
    case FormatKind::UriReference: return isUriReference(text);
    case FormatKind::UriTemplate: return isUriTemplate(text);
    case FormatKind::Email: return isEmail(text);
    case FormatKind::Hostname: return isHostname(text);
    case FormatKind::Ipv4: return isIpv4Address(text);
    case FormatKind::Ipv6: return isIpv6Address(text);
    case FormatKind::Regex: return isEcmaRegex(text);
    case FormatKind::Uuid: return isUuid(text);
    case FormatKind::JsonPointer: return isJsonPointer(text);
    case FormatKind::JsonPointerUriFragment: return isJsonPointerUriFragment(text);
    case FormatKind::RelativeJsonPointer: return isRelativeJsonPointer(text);
    }
    // Reached only for a value outside the enumerators, which is accepted.
    return true;
}

} // namespace zendrel
