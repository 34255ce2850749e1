/*
 * Checks dotted-quad IPv4 addresses and textual IPv6 addresses. The IPv6 check counts 16-bit
 * groups on each side of an optional "::", where a dotted quad at the end counts as two groups.
 */
#include "analysis/validation/ip_address.h"

#include <string>
#include <vector>

namespace zendrel {

namespace {

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Empty parts are kept, so "1..2" gives three parts and an empty text gives one empty part;
// callers reject these by count or by emptiness.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

bool isHexGroup(std::string_view group)
{
    if (group.empty() || group.size() > 4) return false;
    for (char c : group)
        if (!isHex(c)) return false;
    return true;
}

// Groups of one side of "::" (or of the whole address); the last may be a dotted quad.
bool countGroups(std::string_view side, bool lastSide, int& groups)
{
    groups = 0;
    // An empty side of "::" holds no groups.
    if (side.empty()) return true;
    std::vector<std::string_view> parts = split(side, ':');
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Only the last part of the last side may be a dotted quad, and it counts as two groups.
        if (lastSide && i + 1 == parts.size() && parts[i].find('.') != std::string_view::npos) {
            if (!isIpv4Address(parts[i])) return false;
            groups += 2;
        } else if (isHexGroup(parts[i])) {
            groups += 1;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

bool isIpv4Address(std::string_view text)
{
    std::vector<std::string_view> parts = split(text, '.');
    if (parts.size() != 4) return false;
    for (std::string_view part : parts) {
        // Each part is 1 to 3 digits with no leading zero, so "0" passes and "01" fails. Three
        // digits cannot overflow an int before the 255 check.
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
        int value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        if (value > 255) return false;
    }
    return true;
}

bool isIpv6Address(std::string_view text)
{
    std::size_t gap = text.find("::");
    if (gap == std::string_view::npos) {
        int groups = 0;
        // Without "::", exactly eight groups are needed; for example, six hex groups plus a dotted
        // quad.
        return countGroups(text, true, groups) && groups == 8;
    }
    // A second "::" fails, and so does the overlap in ":::".
    if (text.find("::", gap + 1) != std::string_view::npos) return false;
    std::string_view left = text.substr(0, gap), right = text.substr(gap + 2);
    int leftGroups = 0, rightGroups = 0;
    if (!countGroups(left, right.empty(), leftGroups) || !countGroups(right, true, rightGroups)) return false;
    // "::" stands for at least one group, so the two sides may hold seven groups at most; for
    // example, "::1" holds 0 + 1.
    return leftGroups + rightGroups <= 7;
}

} // namespace zendrel
