#pragma once
// The "hostname" format: an RFC 1123 host name whose labels that start with "xn--" must decode
// (RFC 3492 Punycode) to a label IDNA 2008 allows.

#include <string_view>

namespace zendrel {

bool isHostname(std::string_view text);

} // namespace zendrel
