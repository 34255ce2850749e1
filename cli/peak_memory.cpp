/*
 * Asks the operating system for this process's peak resident memory: the peak working set on
 * Windows, ru_maxrss from getrusage elsewhere.
 */
#include "cli/peak_memory.h"

#if defined(_WIN32)
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

namespace zendrel::cli {

std::uint64_t peakResidentBytes()
{
#if defined(_WIN32)
    PROCESS_MEMORY_COUNTERS counters{};
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return counters.PeakWorkingSetSize;
    return 0;
#else
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
#if defined(__APPLE__)
    // On macOS ru_maxrss is already in bytes.
    return std::uint64_t(usage.ru_maxrss);
#else
    return std::uint64_t(usage.ru_maxrss) * 1024; // kilobytes on Linux
#endif
#endif
}

} // namespace zendrel::cli
