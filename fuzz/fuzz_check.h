#pragma once
// The invariant checks of the fuzz targets: a broken invariant aborts, so libFuzzer keeps the input.

#include <cstdio>
#include <cstdlib>

namespace zendrel::fuzz {

[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void check(bool ok, const char* what)
{
    if (!ok)
        fail(what);
}

} // namespace zendrel::fuzz
