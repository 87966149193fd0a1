// External drawing surfaces: pixels that belong to a module, and that a Form names by a small handle in its
// bits field. SurfacePlugin keeps the registry; registrants and users find its functions by name:
//
//     auto* lock = findExport<SurfaceFunctions::Lock>("ioLockSurface", SurfaceModuleName);
#pragma once

#include <cstdint>

namespace gorvel {

constexpr const char* SurfaceModuleName = "SurfacePlugin";

// A word of the registrant's choosing, wide enough for a pointer. The image never sees it.
using SurfaceId = uintptr_t;

constexpr int32_t SurfaceMajorVersion = 1;
constexpr int32_t SurfaceMinorVersion = 0;

// The registrant keeps this table alive for as long as a surface is registered with it. Any function may be
// null.
struct SurfaceCallbacks {
    int32_t majorVersion;
    int32_t minorVersion;
    // Answers non-zero on success. `depth` is in bits per pixel.
    int (*getFormat)(SurfaceId id, int32_t* width, int32_t* height, int32_t* depth,
                     int32_t* mostSignificantFirst);
    // Answers the address of pixel (0, 0), or null, and the bytes from one row to the next. The rectangle is
    // only a hint of what will be touched.
    void* (*lock)(SurfaceId id, int32_t* pitch, int32_t x, int32_t y, int32_t width, int32_t height);
    // The rectangle is what was changed.
    int (*unlock)(SurfaceId id, int32_t x, int32_t y, int32_t width, int32_t height);
    // Brings the rectangle to the screen. Answers 0 if the surface cannot show itself.
    int (*show)(SurfaceId id, int32_t x, int32_t y, int32_t width, int32_t height);
};

// The types of SurfacePlugin's exports.
struct SurfaceFunctions {
    // ioRegisterSurface, ioUnregisterSurface and ioFindSurface answer 1 or 0, and never fail the primitive.
    // The lowest free handle is handed out first. Given a table, Find finds only surfaces registered with it.
    using Register = int(SurfaceId id, const SurfaceCallbacks* callbacks, int32_t* handle);
    using Unregister = int(int32_t handle);
    using Find = int(int32_t handle, const SurfaceCallbacks* callbacksOrNull, SurfaceId* id);

    // ioGetSurfaceFormat, ioLockSurface, ioUnlockSurface and ioShowSurface answer what the callback answers.
    // Without such a surface or callback they fail the primitive under way and answer 0.
    using GetFormat = int(int32_t handle, int32_t* width, int32_t* height, int32_t* depth,
                          int32_t* mostSignificantFirst);
    using Lock = void*(int32_t handle, int32_t* pitch, int32_t x, int32_t y, int32_t width, int32_t height);
    using Unlock = int(int32_t handle, int32_t x, int32_t y, int32_t width, int32_t height);
    using Show = int(int32_t handle, int32_t x, int32_t y, int32_t width, int32_t height);
};

}  // namespace gorvel
