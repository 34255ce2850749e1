#pragma once
// Hashes for the tables that input fills (object keys, object shapes): SipHash-1-3 keyed with
// a secret drawn once per process, so no document can be crafted to make them collide.

#include <cstdint>
#include <string_view>

namespace zendrel {

std::uint64_t keyedHash(std::string_view bytes);
std::uint64_t keyedHash(std::uint64_t value);

} // namespace zendrel
