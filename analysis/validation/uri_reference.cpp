/*
 * Handles RFC 3986 references in two halves. split, text, resolveUri, removeDotSegments and
 * mergePaths parse and recompose references without checking characters. allowed, isScheme,
 * isAuthority, isIpLiteral and isPath feed isStrictReference, which backs isUri and
 * isUriReference. Splitting accepts any text, and the character rules are applied to its parts
 * afterwards. percentDecode and withoutFragment are independent helpers.
 */
#include "analysis/validation/uri_reference.h"

#include "analysis/validation/ip_address.h"

#include <vector>

namespace zendrel {

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(char c)
{
    return c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' || c == '+' || c == ','
        || c == ';' || c == '=';
}

// Every character is unreserved, a sub-delimiter, one of `extra`, or a valid percent-encoding.
bool allowed(std::string_view text, std::string_view extra)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // A '%' needs two hex digits after it: "a%2Fb" passes and "a%2" fails.
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
            i += 2;
        } else if (!isUnreserved(c) && !isSubDelim(c) && extra.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

bool isScheme(std::string_view s)
{
    // A letter first, then only letters, digits, '+', '-' or '.'.
    if (s.empty() || !isAlpha(s[0])) return false;
    for (char c : s)
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

bool isIpLiteral(std::string_view inner)
{
    // The IPvFuture form needs "v", at least one hex digit, a dot and a non-empty tail: "v1.x"
    // passes, while "v.x" and "v1." fail.
    if (!inner.empty() && (inner[0] == 'v' || inner[0] == 'V')) {
        std::size_t dot = inner.find('.');
        if (dot == std::string_view::npos || dot < 2 || dot + 1 >= inner.size()) return false;
        for (std::size_t i = 1; i < dot; ++i)
            if (!isHex(inner[i])) return false;
        return allowed(inner.substr(dot + 1), ":");
    }
    return isIpv6Address(inner);
}

bool isAuthority(std::string_view authority)
{
    // Text before the first '@' is userinfo and may contain ':'.
    std::size_t at = authority.find('@');
    if (at != std::string_view::npos) {
        if (!allowed(authority.substr(0, at), ":")) return false;
        authority = authority.substr(at + 1);
    }
    std::string_view host = authority, port;
    if (!authority.empty() && authority[0] == '[') {
        std::size_t close = authority.find(']');
        // A bracketed host must close; its inside is an IP literal, and only ":port" may follow.
        if (close == std::string_view::npos || !isIpLiteral(authority.substr(1, close - 1))) return false;
        host = authority.substr(0, close + 1);
        std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') return false;
            port = rest.substr(1);
        }
    } else {
        // The last colon separates the port, so "a:b:80" leaves host "a:b", which fails because
        // ':' is not allowed in a name.
        std::size_t colon = authority.rfind(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
        }
        if (!allowed(host, "")) return false;
    }
    // The port may be empty, as in "host:", but only digits are allowed.
    for (char c : port)
        if (!isDigit(c)) return false;
    return true;
}

bool isPath(std::string_view path) { return allowed(path, ":@/"); }

bool isStrictReference(std::string_view text, bool requireScheme)
{
    UriParts parts = UriParts::split(text);
    if (parts.scheme && !isScheme(*parts.scheme)) return false;
    if (!parts.scheme && requireScheme) return false;
    if (parts.authority) {
        if (!isAuthority(*parts.authority)) return false;
    } else if (!parts.scheme) {
        // A relative path may not have a colon in its first segment (it would read as a scheme).
        std::size_t slash = parts.path.find('/');
        // split already takes a colon before any '/' as a scheme, so this mainly rejects a leading
        // colon, as in ":a/b".
        if (parts.path.substr(0, slash).find(':') != std::string::npos) return false;
    }
    if (!isPath(parts.path)) return false;
    if (parts.query && !allowed(*parts.query, ":@/?")) return false;
    if (parts.fragment && !allowed(*parts.fragment, ":@/?")) return false;
    return true;
}

// Drops "." segments, and each ".." removes the previous output segment but never climbs above the
// start. For example, "/a/b/../c/./" gives "/a/c/", and "/a/b/.." gives "/a/". Empty segments, as
// in "a//b", are kept.
std::string removeDotSegments(std::string_view path)
{
    std::vector<std::string> output;
    bool absolute = !path.empty() && path[0] == '/';
    std::size_t start = absolute ? 1 : 0;
    bool trailingSlash = false;
    // Using "<=" visits the empty segment after a trailing slash, which preserves that slash.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view segment = path.substr(start, end - start);
        bool last = end == path.size();
        if (segment == ".") {
            trailingSlash = last;
        } else if (segment == "..") {
            if (!output.empty()) output.pop_back();
            trailingSlash = last;
        } else {
            output.emplace_back(segment);
            trailingSlash = false;
        }
        start = end + 1;
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < output.size(); ++i) {
        if (i) result += '/';
        result += output[i];
    }
    // The check for an existing '/' keeps "/.." as "/" rather than "//".
    if (trailingSlash && !result.empty() && result.back() != '/') result += '/';
    return result;
}

std::string mergePaths(const UriParts& base, std::string_view referencePath)
{
    // For example, base "/dir/s.json" and "x.json" give "/dir/x.json"; a base path without any '/'
    // yields the reference path alone.
    if (base.authority && base.path.empty()) return std::string("/").append(referencePath);
    std::size_t slash = base.path.rfind('/');
    if (slash == std::string::npos) return std::string(referencePath);
    return base.path.substr(0, slash + 1) + std::string(referencePath);
}

} // namespace

UriParts UriParts::split(std::string_view reference)
{
    UriParts parts;
    std::string_view rest = reference;
    std::size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        parts.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    std::size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        parts.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    std::size_t colon = rest.find(':');
    if (colon != std::string_view::npos && colon > 0 && rest.substr(0, colon).find('/') == std::string_view::npos) {
        parts.scheme = std::string(rest.substr(0, colon));
        rest = rest.substr(colon + 1);
    }
    if (rest.substr(0, 2) == "//") {
        rest = rest.substr(2);
        std::size_t slash = rest.find('/');
        parts.authority = std::string(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    parts.path = std::string(rest);
    return parts;
}

// Present-but-empty parts still emit their delimiter, so text() reproduces "a#" and "a?".
std::string UriParts::text() const
{
    std::string out;
    if (scheme) out += *scheme + ":";
    if (authority) out += "//" + *authority;
    out += path;
    if (query) out += "?" + *query;
    if (fragment) out += "#" + *fragment;
    return out;
}

// The fragment always comes from the reference. For example, base "zendrel:/schema.json" with
// "#foo" keeps the base path and gives "zendrel:/schema.json#foo".
std::string resolveUri(std::string_view base, std::string_view reference)
{
    UriParts r = UriParts::split(reference);
    UriParts b = UriParts::split(base);
    UriParts t;
    if (r.scheme) {
        t = r;
        t.path = removeDotSegments(r.path);
    } else {
        if (r.authority) {
            t.authority = r.authority;
            t.path = removeDotSegments(r.path);
            t.query = r.query;
        } else {
            if (r.path.empty()) {
                t.path = b.path;
                // A reference with an empty path keeps the base query unless it brings its own.
                t.query = r.query ? r.query : b.query;
            } else {
                t.path = removeDotSegments(r.path[0] == '/' ? r.path : mergePaths(b, r.path));
                t.query = r.query;
            }
            t.authority = b.authority;
        }
        t.scheme = b.scheme;
    }
    t.fragment = r.fragment;
    return t.text();
}

std::string withoutFragment(std::string_view uri)
{
    std::size_t hash = uri.find('#');
    return std::string(hash == std::string_view::npos ? uri : uri.substr(0, hash));
}

std::optional<std::string> percentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return std::nullopt;
        // OR-ing with 0x20 lowercases 'A' to 'F', so both hex cases decode alike.
        auto hex = [](char c) { return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; };
        out += char(hex(text[i + 1]) * 16 + hex(text[i + 2]));
        i += 2;
    }
    return out;
}

bool isUri(std::string_view text) { return isStrictReference(text, true); }
bool isUriReference(std::string_view text) { return isStrictReference(text, false); }

} // namespace zendrel
