#pragma once
// URI references (RFC 3986): splitting, resolving against a base, and the strict syntax checks
// of the "uri" and "uri-reference" formats.

#include <optional>
#include <string>
#include <string_view>

namespace zendrel {

// The five parts of a URI reference as RFC 3986, appendix B, splits any text.
struct UriParts {
    std::optional<std::string> scheme;
    std::optional<std::string> authority;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    static UriParts split(std::string_view reference);
    std::string text() const;
};

// The target of `reference` resolved against the absolute `base` (RFC 3986, section 5.2).
std::string resolveUri(std::string_view base, std::string_view reference);

// The URI without its fragment (an empty fragment included).
std::string withoutFragment(std::string_view uri);

// Percent-decodes a text; nullopt when a `%` is not followed by two hex digits.
std::optional<std::string> percentDecode(std::string_view text);

// An absolute URI (with a scheme) in strict RFC 3986 syntax.
bool isUri(std::string_view text);
// A URI or a relative reference in strict RFC 3986 syntax.
bool isUriReference(std::string_view text);

} // namespace zendrel
