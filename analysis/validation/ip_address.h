#pragma once
// Textual IP addresses as RFC 2673 (dotted quad) and RFC 4291 (IPv6, with an optional dotted
// quad at the end) write them; nothing else is accepted (no zones, prefixes or brackets).

#include <string_view>

namespace zendrel {

// Four decimal octets 0..255 without leading zeros.
bool isIpv4Address(std::string_view text);
// Eight groups of 1..4 hex digits, `::` standing for one or more zero groups once at most, the
// last two groups possibly written as a dotted quad.
bool isIpv6Address(std::string_view text);

} // namespace zendrel
