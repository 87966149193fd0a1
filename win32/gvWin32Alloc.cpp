// The heap's address space: reserved once, and committed page by page from the bottom up.
#include <windows.h>

#include <algorithm>
#include <cinttypes>
#include <utility>

#include "core/host.h"
#include "gorvel/win32/output.h"
#include "win32/preferences.h"

namespace gorvel::host {
namespace {

// How much less is asked for each time that a reservation is refused.
constexpr uint64_t ReservationStep = 128 << 20;

struct Reservation {
    std::byte* base = nullptr;
    uint64_t size = 0;
    uint64_t committed = 0;

    std::byte* commitEnd() const { return base + committed; }
} reservation;

uint64_t pageSize() {
    static const DWORD size = [] {
        SYSTEM_INFO system;
        GetSystemInfo(&system);
        return system.dwPageSize;
    }();
    return size;
}

uint64_t wholePagesIn(uint64_t bytes) { return bytes / pageSize() * pageSize(); }
uint64_t pagesBeyond(uint64_t bytes) { return wholePagesIn(bytes) + pageSize(); }

// Asks for the most address space first, and for less each time that the system refuses, but never for less
// than the commit needs. An image larger than the most is thus, as a rule, refused by the commit, with the
// size that it needs.
bool reserve(uint64_t least) {
    for (uint64_t size = MaxHeapReservation;;
         size = std::max(size - std::min(ReservationStep, size), least)) {
        void* base = std::in_range<SIZE_T>(size)
                         ? VirtualAlloc(nullptr, static_cast<SIZE_T>(size), MEM_RESERVE, PAGE_NOACCESS)
                         : nullptr;
        if (base) {
            reservation = {static_cast<std::byte*>(base), size, 0};
            return true;
        }
        if (size == least) return false;
    }
}

void releaseReservation() {
    if (reservation.base) VirtualFree(reservation.base, 0, MEM_RELEASE);
    reservation = {};
}

bool commit(uint64_t size) {
    if (size > reservation.size - reservation.committed) return false;
    if (!VirtualAlloc(reservation.commitEnd(), static_cast<SIZE_T>(size), MEM_COMMIT, PAGE_READWRITE))
        return false;
    reservation.committed += size;
    return true;
}

bool decommit(uint64_t size) {
    // To the system, a size of 0 would mean the whole reservation.
    if (size == 0) return true;
    if (size > reservation.committed) return false;
    if (!VirtualFree(reservation.commitEnd() - size, static_cast<SIZE_T>(size), MEM_DECOMMIT)) return false;
    reservation.committed -= size;
    return true;
}

std::byte* refuseReservation(const char* step, uint64_t bytes) {
    releaseReservation();
    messageBoxFormat(MB_OK | MB_ICONERROR,
                     "Gorvel Error:", "Unable to %s memory (%" PRIu64 " bytes requested)", step, bytes);
    return nullptr;
}

std::byte* endAfterResize(bool hasSucceeded, std::byte* heapEnd) {
    if (preferences.showsAllocations) ioPrint(hasSucceeded ? "okay\n" : "failed\n");
    return hasSucceeded ? reservation.commitEnd() : heapEnd;
}

}  // namespace

std::byte* reserveObjectMemory(uint64_t, uint64_t desiredBytes) {
    releaseReservation();
    const uint64_t size = pagesBeyond(desiredBytes);
    if (!reserve(size)) return refuseReservation("allocate", size);
    if (!commit(size)) return refuseReservation("commit", size);
    return reservation.base;
}

std::byte* commitMoreHeap(std::byte* heapEnd, uint64_t bytes) {
    if (preferences.showsAllocations) printFormatted("Growing memory by %" PRIu64 "...", bytes);
    return endAfterResize(bytes < reservation.size && commit(pagesBeyond(bytes)), heapEnd);
}

std::byte* decommitHeapTail(std::byte* heapEnd, uint64_t bytes) {
    if (preferences.showsAllocations) printFormatted("Shrinking by %" PRIu64 "...", bytes);
    return endAfterResize(decommit(wholePagesIn(bytes)), heapEnd);
}

uint32_t memoryBytesAvailable(bool includePageFile) {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    GlobalMemoryStatusEx(&status);
    const uint64_t available = status.ullAvailPhys + (includePageFile ? status.ullAvailPageFile : 0);
    return static_cast<uint32_t>(std::min(available, reservation.size - reservation.committed));
}

}  // namespace gorvel::host
