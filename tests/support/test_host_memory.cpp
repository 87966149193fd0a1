// The test host's heap. What is not committed cannot be touched, as under Windows.
#include <sys/mman.h>

#include <algorithm>

#include "tests/support/test_host.h"

namespace gorvel {
namespace {

constexpr uint64_t PageSize = 4096;

// The bytes from base to end() can be read and written. The rest of the reservation is mapped but
// inaccessible.
struct Reservation {
    std::byte* base = nullptr;
    uint64_t committed = 0;

    std::byte* end() const { return base + committed; }
};

Reservation reservation;

uint64_t wholePages(uint64_t bytes) { return bytes / PageSize * PageSize; }

uint64_t uncommittedBytes() {
    const uint64_t limit = std::min<uint64_t>(test::hostState.memory.limit, host::MaxHeapReservation);
    // The inner minimum gives 0, not a wrapped difference, when the limit is lower than what is
    // already committed.
    return limit - std::min(limit, reservation.committed);
}

// Puts fresh, inaccessible pages at `start`, or anywhere if that is null.
std::byte* reservePages(std::byte* start, uint64_t bytes) {
    const int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | (start != nullptr ? MAP_FIXED : 0);
    void* const pages = mmap(start, static_cast<size_t>(bytes), PROT_NONE, flags, -1, 0);
    return pages != MAP_FAILED ? static_cast<std::byte*>(pages) : nullptr;
}

bool commit(uint64_t bytes) {
    // Comes before the sum below, which a huge request could otherwise wrap.
    if (bytes >= uncommittedBytes()) return false;
    // Rounds up to more than was asked: 1 byte takes 4096, and 4096 take 8192.
    const uint64_t size = wholePages(bytes + PageSize);
    if (size > uncommittedBytes()) return false;
    if (mprotect(reservation.end(), static_cast<size_t>(size), PROT_READ | PROT_WRITE) != 0) return false;
    reservation.committed += size;
    test::hostState.memory.mostCommitted =
        std::max(test::hostState.memory.mostCommitted, reservation.committed);
    return true;
}

}  // namespace

uint64_t test::committedHeapBytes() { return reservation.committed; }

std::byte* host::reserveObjectMemory(uint64_t, uint64_t desiredBytes) {
    // A later call maps over the earlier range at the same address, which drops its contents and
    // leaves nothing committed.
    reservation = {reservePages(reservation.base, MaxHeapReservation), 0};
    return reservation.base != nullptr && commit(desiredBytes) ? reservation.base : nullptr;
}

std::byte* host::commitMoreHeap(std::byte* heapEnd, uint64_t bytes) {
    return commit(bytes) ? reservation.end() : heapEnd;
}

std::byte* host::decommitHeapTail(std::byte* heapEnd, uint64_t bytes) {
    // Rounds down, so that no more than the request is taken: 5000 bytes give back 4096.
    const uint64_t size = wholePages(bytes);
    if (size > reservation.committed) return heapEnd;
    // Mapping anew, not just protecting, drops the contents, so these pages read as zero if
    // committed again. Zero bytes skip it because mmap refuses an empty length.
    if (size != 0 && reservePages(reservation.end() - size, size) == nullptr) return heapEnd;
    reservation.committed -= size;
    return reservation.end();
}

uint32_t host::memoryBytesAvailable(bool) { return static_cast<uint32_t>(uncommittedBytes()); }

}  // namespace gorvel
