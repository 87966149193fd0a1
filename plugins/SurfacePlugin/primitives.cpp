// SurfacePlugin: the registry of external drawing surfaces. It has no primitives; other modules and the core
// call its functions, which gorvel/surface.h describes.
#include <algorithm>
#include <new>
#include <vector>

#include "gorvel/module.h"
#include "gorvel/surface.h"

namespace gorvel::surface {
namespace {

// Null callbacks mark a free entry; the id cannot serve for that, as registrants choose it and 0
// is not refused.
struct SurfaceEntry {
    SurfaceId id = 0;
    const SurfaceCallbacks* callbacks = nullptr;

    bool isFree() const { return callbacks == nullptr; }
};

// A surface's handle is the index of its entry.
std::vector<SurfaceEntry> entries;

SurfaceEntry* entryInUse(int32_t handle) {
    // A negative handle becomes a huge index, so the one comparison rejects it too. The pointer
    // answered holds only until the registry grows.
    const auto index = static_cast<size_t>(handle);
    return index < entries.size() && !entries[index].isFree() ? &entries[index] : nullptr;
}

// The first edition of any major version is taken to begin with the functions that we know.
bool isAccepted(const SurfaceCallbacks& callbacks) {
    return callbacks.majorVersion == SurfaceMajorVersion || callbacks.minorVersion == SurfaceMinorVersion;
}

bool growRegistry() {
    constexpr size_t FirstCapacity = 10;
    try {
        // The size goes from 0 to 10, 30 and 70, and the new entries start out free. If memory
        // runs out, the old entries remain as they were.
        entries.resize(2 * entries.size() + FirstCapacity);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

int ioRegisterSurface(SurfaceId id, const SurfaceCallbacks* callbacks, int32_t* handle) {
    if (callbacks == nullptr || !isAccepted(*callbacks)) return 0;
    const auto lowestFree = std::ranges::find_if(entries, &SurfaceEntry::isFree);
    // Kept as a number because growing invalidates the iterator. If all 10 entries are in use the
    // index is 10, which is the first new entry after growth.
    const auto index = static_cast<size_t>(lowestFree - entries.begin());
    if (index == entries.size() && !growRegistry()) return 0;
    entries[index] = {id, callbacks};
    *handle = static_cast<int32_t>(index);
    return 1;
}

int ioUnregisterSurface(int32_t handle) {
    SurfaceEntry* entry = entryInUse(handle);
    // Unregistering only empties the entry and calls nothing of the registrant's. The next
    // registration may get the same handle, so an old one must not be kept.
    if (entry == nullptr) return 0;
    *entry = {};
    return 1;
}

int ioFindSurface(int32_t handle, const SurfaceCallbacks* callbacks, SurfaceId* id) {
    const SurfaceEntry* entry = entryInUse(handle);
    // Null callbacks accept any registrant's surface. Otherwise the table's address is compared,
    // not its contents, so a caller finds only surfaces registered with that very table.
    if (entry == nullptr || (callbacks != nullptr && callbacks != entry->callbacks)) return 0;
    *id = entry->id;
    return 1;
}

// Calls one callback of a surface, chosen by a pointer to member, so that the checks are written
// once for all four. An unknown handle or a callback left null fails the requirement and answers 0
// or a null pointer.
template <class Result, class... Arguments>
Result dispatch(Result (*SurfaceCallbacks::*callback)(SurfaceId, Arguments...), int32_t handle,
                Arguments... arguments) {
    const SurfaceEntry* entry = entryInUse(handle);
    if (!require(entry != nullptr && entry->callbacks->*callback != nullptr)) return {};
    // The entry is not read after the call begins, so a callback that registers or unregisters
    // surfaces does no harm here, even if the entries move.
    return (entry->callbacks->*callback)(entry->id, arguments...);
}

int ioGetSurfaceFormat(int32_t handle, int32_t* width, int32_t* height, int32_t* depth,
                       int32_t* mostSignificantFirst) {
    return dispatch(&SurfaceCallbacks::getFormat, handle, width, height, depth, mostSignificantFirst);
}

void* ioLockSurface(int32_t handle, int32_t* pitch, int32_t x, int32_t y, int32_t width, int32_t height) {
    return dispatch(&SurfaceCallbacks::lock, handle, pitch, x, y, width, height);
}

int ioUnlockSurface(int32_t handle, int32_t x, int32_t y, int32_t width, int32_t height) {
    return dispatch(&SurfaceCallbacks::unlock, handle, x, y, width, height);
}

int ioShowSurface(int32_t handle, int32_t x, int32_t y, int32_t width, int32_t height) {
    return dispatch(&SurfaceCallbacks::show, handle, x, y, width, height);
}

int initialiseModule() {
    // Assigning a new vector also gives back the storage, which clear() would keep; shutdownModule
    // relies on this once every entry is free.
    entries = std::vector<SurfaceEntry>{};
    return 1;
}

// The module stays for as long as a registrant holds a surface.
int shutdownModule() { return std::ranges::all_of(entries, &SurfaceEntry::isFree) ? initialiseModule() : 0; }

}  // namespace

// clang-format off
GORVEL_MODULE(SurfacePlugin, "SurfacePlugin",
    GORVEL_ROW(initialiseModule),
    GORVEL_ROW(shutdownModule),
    GORVEL_ROW(ioRegisterSurface),
    GORVEL_ROW(ioUnregisterSurface),
    GORVEL_ROW(ioFindSurface),
    GORVEL_ROW(ioGetSurfaceFormat),
    GORVEL_ROW(ioLockSurface),
    GORVEL_ROW(ioUnlockSurface),
    GORVEL_ROW(ioShowSurface))
// clang-format on

}  // namespace gorvel::surface
