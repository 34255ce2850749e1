// The document's big arrays: items stay put within a reservation, survive growing past it, a
// generous fixed reservation the platform refuses leaves the address space it could not have,
// and on Windows only about what is used of a reservation is committed.
#include "core/node_array.h"

#include "support/sanitizers.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <sys/resource.h>
#endif

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace zendrel {
namespace {

#ifndef _WIN32
std::size_t addressSpaceInUse()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    return 0;
}
#endif

TEST(NodeArray, ItemsStayPutWithinTheReservationAndKeepTheirValuesPastIt)
{
    NodeArray<std::uint64_t> items;
    items.reserve(1 << 16, 1 << 16);
    items.push_back(0);
    const std::uint64_t* first = items.data();
    for (std::uint64_t i = 1; i < (1 << 16); ++i)
        items.push_back(i * 3);
    EXPECT_EQ(items.data(), first);
    // Far past the reservation: the array grows, by remapping where it can.
    for (std::uint64_t i = 1 << 16; i < (1 << 22); ++i)
        items.push_back(i * 3);
    ASSERT_EQ(items.size(), std::size_t(1) << 22);
    for (std::uint64_t i = 0; i < (1 << 22); i += 4099)
        ASSERT_EQ(items[i], i * 3) << i;
    EXPECT_EQ(items.back(), ((std::uint64_t(1) << 22) - 1) * 3);

    NodeArray<std::uint64_t> moved(std::move(items));
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(moved[12345], 12345u * 3);
}

#ifndef _WIN32
// A fixed reservation asks for far more than will be used; tried smaller it would take the
// little address space a limit leaves and starve everything else.
TEST(NodeArray, RefusedFixedReservationTakesNoAddressSpaceAndStillGrows)
{
    if (testing::kAddressSanitizer) GTEST_SKIP() << testing::kNoLimitUnderSanitizer;
    const std::size_t used = addressSpaceInUse();
    ASSERT_GT(used, 0u);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    const std::size_t room = std::size_t(96) << 20;
    rlimit lowered{used + room, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);

    bool grew = true;
    void* other = MAP_FAILED;
    {
        NodeArray<char> bytes;
        bytes.reserveFixed(std::size_t(1) << 32);
        for (int i = 0; i < (1 << 20); ++i)
            bytes.push_back(char(i));
        for (int i = 0; i < (1 << 20); i += 997)
            grew = grew && bytes[std::size_t(i)] == char(i);
        other = mmap(nullptr, room / 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
    setrlimit(RLIMIT_AS, &saved);
    EXPECT_TRUE(grew);
    EXPECT_NE(other, MAP_FAILED) << "the refused reservation took the address space that was left";
    if (other != MAP_FAILED) munmap(other, room / 2);
}
#else
// Bytes from `p` to the end of its run of pages in `state` (MEM_COMMIT, MEM_RESERVE).
std::size_t runOf(const void* p, DWORD state)
{
    MEMORY_BASIC_INFORMATION info;
    if (!::VirtualQuery(p, &info, sizeof info) || info.State != state) return 0;
    return info.RegionSize - (static_cast<const char*>(p) - static_cast<const char*>(info.BaseAddress));
}

// Committed memory counts against the commit limit at once: of a reservation far larger than
// what is used, by one item or by many at a time, about what is used is committed (in doubling
// steps) and the rest stays only reserved.
TEST(NodeArray, CommitsAboutWhatIsUsedOfALargeReservation)
{
    struct Item {
        std::uint64_t a;
        std::uint64_t b;
    };
    const std::size_t reserved = std::size_t(64) << 20; // 1 GiB of items
    const std::size_t used = 3'000'000;                 // 48 MB
    NodeArray<Item> items;
    items.push_back(Item{0, 0});
    items.reserveFixed(reserved);
    const Item* base = items.data();
    for (std::uint64_t i = 1; i < used / 2; ++i) items.push_back(Item{i, ~i});
    std::vector<Item> block;
    for (std::uint64_t i = used / 2; i < used; ++i) block.push_back(Item{i, ~i});
    for (std::size_t at = 0; at < block.size(); at += 100'000)
        items.append(block.data() + at, std::min<std::size_t>(100'000, block.size() - at));
    EXPECT_EQ(items.data(), base);
    ASSERT_EQ(items.size(), used);
    for (std::uint64_t i = 1; i < used; i += 7919)
        ASSERT_TRUE(items[i].a == i && items[i].b == ~i) << i;

    std::size_t committed = runOf(base, MEM_COMMIT);
    EXPECT_GE(committed, used * sizeof(Item));
    EXPECT_LE(committed, 2 * used * sizeof(Item) + (std::size_t(2) << 20));
    const char* end = reinterpret_cast<const char*>(base) + committed;
    EXPECT_GE(committed + runOf(end, MEM_RESERVE), reserved * sizeof(Item));
}
#endif

} // namespace
} // namespace zendrel
