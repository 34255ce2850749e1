#pragma once
// The process's peak resident memory so far, in bytes (0 where the platform cannot tell).

#include <cstdint>

namespace zendrel::cli {

std::uint64_t peakResidentBytes();

} // namespace zendrel::cli
