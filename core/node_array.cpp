#include "core/node_array.h"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#endif

namespace zendrel::detail {

void* reserveAddressSpace(std::size_t bytes)
{
#if defined(__unix__) || defined(__APPLE__)
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_NORESERVE
    flags |= MAP_NORESERVE;
#endif
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (p == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
    if (bytes >= (std::size_t(4) << 20)) ::madvise(p, bytes, MADV_HUGEPAGE);
#endif
    return p;
#else
    (void)bytes;
    return nullptr; // growing by copying still works everywhere
#endif
}

void releaseAddressSpace(void* p, std::size_t bytes)
{
#if defined(__unix__) || defined(__APPLE__)
    if (p) ::munmap(p, bytes);
#else
    (void)p;
    (void)bytes;
#endif
}

} // namespace zendrel::detail
