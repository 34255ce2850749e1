#pragma once
// Timing and peak-memory readings shared by the benchmark programs.

#include <sys/resource.h>

#include <chrono>

namespace zendrel::bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Peak resident memory of this process so far, in bytes.
inline unsigned long long peakRss()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<unsigned long long>(u.ru_maxrss) * 1024;
}

} // namespace zendrel::bench
