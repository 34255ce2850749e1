#include "core/node_array.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#elif defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstdint>

namespace zendrel::detail {

namespace {

// Below this a reservation is not worth its own mapping.
constexpr std::size_t kSmallestRegion = std::size_t(64) << 10;

std::size_t pageSize()
{
#if defined(_WIN32)
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    return info.dwAllocationGranularity;
#elif defined(__unix__) || defined(__APPLE__)
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
#else
    return 4096;
#endif
}

std::size_t roundUp(std::size_t bytes)
{
    std::size_t page = pageSize();
    return (bytes + page - 1) / page * page;
}

} // namespace

#if defined(_WIN32)

// Address space costs nothing on 64-bit Windows, but committed memory counts against the
// commit limit from the moment it is committed: reserve for the worst case, commit as used.
// Never less than expected, so nothing here asks to go smaller.
bool reserveRegion(Region& region, std::size_t expectedBytes, std::size_t maxBytes, bool /*orSmaller*/)
{
    for (std::size_t bytes : {maxBytes, expectedBytes}) {
        bytes = roundUp(std::max(bytes, kSmallestRegion));
        if (void* p = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS)) {
            region = Region{p, bytes, 0};
            return true;
        }
    }
    return false;
}

bool commitRegion(Region& region, std::size_t bytes)
{
    if (bytes <= region.committed) return true;
    // Commit in doubling steps so a growing array asks rarely.
    std::size_t target = std::min(region.reserved, roundUp(std::max({bytes, region.committed * 2, std::size_t(2) << 20})));
    char* from = static_cast<char*>(region.base) + region.committed;
    if (!::VirtualAlloc(from, target - region.committed, MEM_COMMIT, PAGE_READWRITE)) {
        target = roundUp(bytes); // the doubling step may be what the commit limit refused
        if (!::VirtualAlloc(from, target - region.committed, MEM_COMMIT, PAGE_READWRITE)) return false;
    }
    region.committed = target;
    return true;
}

bool growRegion(Region& region, std::size_t bytes, std::size_t used)
{
    Region grown;
    if (!reserveRegion(grown, bytes, std::max(bytes, region.reserved * 2), false)) return false;
    if (!commitRegion(grown, std::max(bytes, used))) {
        releaseRegion(grown);
        return false;
    }
    std::memcpy(grown.base, region.base, used);
    releaseRegion(region);
    region = grown;
    return true;
}

void releaseRegion(Region& region)
{
    if (region.base) ::VirtualFree(region.base, 0, MEM_RELEASE);
    region = {};
}

void adviseHugePages(void*, std::size_t) {} // large pages need a privilege ordinary users lack

#elif defined(__unix__) || defined(__APPLE__)

namespace {

void* mapAnonymous(std::size_t bytes)
{
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_NORESERVE
    flags |= MAP_NORESERVE; // pages are committed by the kernel as they are first written
#endif
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

} // namespace

// Address space counts against RLIMIT_AS (and against the commit limit when overcommit is
// off), so only what the document will probably need is reserved; a refused reservation is
// tried smaller, down to nothing, because growing works from any size.
bool reserveRegion(Region& region, std::size_t expectedBytes, std::size_t, bool orSmaller)
{
    for (std::size_t bytes = roundUp(std::max(expectedBytes, kSmallestRegion)); bytes >= kSmallestRegion;
         bytes = roundUp(bytes / 2)) {
        if (void* p = mapAnonymous(bytes)) {
            adviseHugePages(p, bytes);
            region = Region{p, bytes, bytes};
            return true;
        }
        if (!orSmaller || bytes == kSmallestRegion) break;
    }
    return false;
}

bool commitRegion(Region& region, std::size_t bytes)
{
    return bytes <= region.committed;
}

bool growRegion(Region& region, std::size_t bytes, std::size_t used)
{
    std::size_t target = roundUp(std::max(bytes, region.reserved * 2));
#if defined(__linux__)
    // Moving the page tables instead of the pages: growing costs nothing per byte held.
    void* p = ::mremap(region.base, region.reserved, target, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) {
        target = roundUp(bytes); // the doubling may be what was refused
        p = ::mremap(region.base, region.reserved, target, MREMAP_MAYMOVE);
        if (p == MAP_FAILED) return false;
    }
    adviseHugePages(p, target);
#else
    void* p = mapAnonymous(target);
    if (!p) return false;
    std::memcpy(p, region.base, used);
    ::munmap(region.base, region.reserved);
#endif
    (void)used;
    region = Region{p, target, target};
    return true;
}

void releaseRegion(Region& region)
{
    if (region.base) ::munmap(region.base, region.reserved);
    region = {};
}

void adviseHugePages([[maybe_unused]] void* p, [[maybe_unused]] std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    const std::uintptr_t page = pageSize();
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(p) + page - 1) / page * page;
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(p) + bytes) / page * page;
    if (to > from && to - from >= (std::size_t(4) << 20))
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

#else

bool reserveRegion(Region&, std::size_t, std::size_t, bool) { return false; } // heap growth still works
bool commitRegion(Region& region, std::size_t bytes) { return bytes <= region.committed; }
bool growRegion(Region&, std::size_t, std::size_t) { return false; }
void releaseRegion(Region& region) { region = {}; }
void adviseHugePages(void*, std::size_t) {}

#endif

} // namespace zendrel::detail
