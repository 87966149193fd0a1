#include "surfaces.h"

#include "gorvel/module.h"
#include "gorvel/surface.h"

namespace gorvel::bitblt {
namespace {

struct Functions {
    SurfaceFunctions::GetFormat* getFormat = nullptr;
    SurfaceFunctions::Lock* lock = nullptr;
    SurfaceFunctions::Unlock* unlock = nullptr;

    bool areKnown() const { return getFormat != nullptr && lock != nullptr && unlock != nullptr; }
};

Functions functions;

bool findSurfaceFunctions() {
    if (functions.areKnown()) return true;
    functions = {findExport<SurfaceFunctions::GetFormat>("ioGetSurfaceFormat", SurfaceModuleName),
                 findExport<SurfaceFunctions::Lock>("ioLockSurface", SurfaceModuleName),
                 findExport<SurfaceFunctions::Unlock>("ioUnlockSurface", SurfaceModuleName)};
    return functions.areKnown();
}

bool lockSurface(int32_t handle, const Rectangle& area, Raster& raster) {
    if (!require(findSurfaceFunctions())) return false;
    int32_t pitch = 0;
    void* bits =
        functions.lock(handle, &pitch, static_cast<int32_t>(area.left), static_cast<int32_t>(area.top),
                       static_cast<int32_t>(area.width()), static_cast<int32_t>(area.height()));
    raster.bits = static_cast<uint8_t*>(bits);
    raster.pitch = pitch;
    return require(bits != nullptr);
}

void unlockSurface(int32_t handle, const Rectangle& changed, Raster& raster) {
    raster.bits = nullptr;
    if (!findSurfaceFunctions()) return;
    functions.unlock(handle, static_cast<int32_t>(changed.left), static_cast<int32_t>(changed.top),
                     static_cast<int32_t>(changed.width()), static_cast<int32_t>(changed.height()));
}

bool isOnOneSurface(const BlitState& state) {
    return state.sourceSurface && state.sourceSurface == state.destinationSurface;
}

}  // namespace

PixelLayout querySurfaceFormat(int32_t handle) {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    int32_t mostSignificantFirst = 0;
    const bool isKnown = findSurfaceFunctions() &&
                         functions.getFormat(handle, &width, &height, &depth, &mostSignificantFirst) != 0;
    if (!require(isKnown && fitsSmallInteger(depth))) return {};

    PixelLayout layout = PixelLayout::ofForm(width, height, depth);
    if (mostSignificantFirst == 0) layout.mostSignificantFirst = false;
    require(layout.isValid());
    return layout;
}

bool lockBlitSurfaces(BlitState& state, const Rectangle& written, const Rectangle& read) {
    Raster& destination = state.transfer.destination;
    Raster& source = state.transfer.source;
    if (isOnOneSurface(state)) {
        const bool isLocked = lockSurface(*state.destinationSurface, written.joinedWith(read), destination);
        source.bits = destination.bits;
        source.pitch = destination.pitch;
        return isLocked;
    }

    if (state.destinationSurface && !lockSurface(*state.destinationSurface, written, destination))
        return false;
    if (!state.sourceSurface || lockSurface(*state.sourceSurface, read, source)) return true;
    if (state.destinationSurface) unlockSurface(*state.destinationSurface, {}, destination);
    return false;
}

void unlockBlitSurfaces(BlitState& state, const Rectangle& changed) {
    if (state.destinationSurface)
        unlockSurface(*state.destinationSurface, changed, state.transfer.destination);
    if (isOnOneSurface(state))
        state.transfer.source.bits = nullptr;
    else if (state.sourceSurface)
        unlockSurface(*state.sourceSurface, {}, state.transfer.source);
}

void forgetSurfaceFunctions() { functions = {}; }

}  // namespace gorvel::bitblt
