// The document's big arrays: items stay put within a reservation, survive growing past it, and a
// generous fixed reservation the platform refuses leaves the address space it could not have.
#include "core/node_array.h"

#include "support/sanitizers.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace zendrel {
namespace {

std::size_t addressSpaceInUse()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    return 0;
}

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

} // namespace
} // namespace zendrel
