// The heap's address space, as the system reports it.
#include <gtest/gtest.h>
#include <windows.h>

#include "core/host.h"

namespace gorvel::host {
namespace {

// Checks the bounds of the committed heap by asking Windows about its pages and by comparing the
// end addresses that the heap calls return. A call that can do nothing returns the end it was
// given. The sums rest on the 4096-byte pages of x86.
constexpr size_t Page = 4096;
constexpr size_t Megabyte = 1 << 20;

MEMORY_BASIC_INFORMATION regionAt(const std::byte* address) {
    MEMORY_BASIC_INFORMATION region{};
    VirtualQuery(address, &region, sizeof region);
    return region;
}

TEST(HeapReservation, GrowsAndShrinksByWholePages) {
    std::byte* const base = reserveObjectMemory(0, 10 * Megabyte);
    std::byte* const end = base + 10 * Megabyte + Page;
    // One page more than was asked for is committed. RegionSize counts on from the given address
    // while the pages are alike, so it shows where the committed part stops.
    EXPECT_EQ(regionAt(base).RegionSize, 10 * Megabyte + Page);
    EXPECT_EQ(regionAt(end).State, DWORD{MEM_RESERVE});
    EXPECT_EQ(regionAt(end).RegionSize, MaxHeapReservation - 10 * Megabyte - Page);

    // Growth rounds up, so 1 byte commits a page; writing its last byte proves that. Shrinking
    // rounds down: Page - 1 bytes release nothing, and 2 * Page + 1 release two pages.
    EXPECT_EQ(commitMoreHeap(end, 1), end + Page);
    end[Page - 1] = std::byte{1};
    EXPECT_EQ(decommitHeapTail(end + Page, Page - 1), end + Page);
    EXPECT_EQ(end[Page - 1], std::byte{1});
    EXPECT_EQ(decommitHeapTail(end + Page, 2 * Page + 1), end - Page);
    EXPECT_EQ(regionAt(base).RegionSize, 10 * Megabyte);
}

TEST(HeapReservation, NeverReachesOutsideItself) {
    std::byte* const base = reserveObjectMemory(0, MaxHeapReservation - 3 * Page);
    std::byte* const end = base + MaxHeapReservation - 2 * Page;
    EXPECT_EQ(memoryBytesAvailable(true), 2 * Page);
    // The larger values catch arithmetic that wraps: 1 << 32 is 0 in 32 bits, and rounding
    // UINT64_MAX up to a page overflows.
    for (const uint64_t bytes : {uint64_t{2 * Page}, uint64_t{1} << 32, UINT64_MAX}) {
        EXPECT_EQ(commitMoreHeap(end, bytes), end) << bytes;
    }
    EXPECT_EQ(decommitHeapTail(end, MaxHeapReservation), end);
    EXPECT_EQ(commitMoreHeap(end, Page), base + MaxHeapReservation);
    EXPECT_EQ(memoryBytesAvailable(false), 0U);
}

}  // namespace
}  // namespace gorvel::host
