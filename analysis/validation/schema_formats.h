#pragma once
// The string formats that `format` asserts; any other format name is accepted without a test.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zendrel {

enum class FormatKind : std::uint8_t {
    Date,
    Time,
    DateTime,
    Duration,
    Uri,
    UriReference,
    UriTemplate,
    Url,
    Email,
    Hostname,
    Ipv4,
    Ipv6,
    Regex,
    Uuid,
    JsonPointer,
    JsonPointerUriFragment,
    RelativeJsonPointer,
};

// The asserted format of that name, or nullopt for a name that is not checked.
std::optional<FormatKind> formatByName(std::string_view name);

// Whether a (WTF-8) string is in the format.
bool matchesFormat(FormatKind format, std::string_view text);

// RFC 3339 parts, also used on their own by tests.
bool isFullDate(std::string_view text);
bool isFullTime(std::string_view text);
bool isDateTime(std::string_view text);
bool isDuration(std::string_view text);

} // namespace zendrel
