#pragma once
// Whether this build runs under AddressSanitizer, which reserves terabytes of address space
// for its shadow memory at start: tests that lower the address-space limit cannot run there.

namespace zendrel::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

inline constexpr const char* kNoLimitUnderSanitizer =
    "AddressSanitizer reserves terabytes of address space, so no address-space limit holds under it";

} // namespace zendrel::testing
