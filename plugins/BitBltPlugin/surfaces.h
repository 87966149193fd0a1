// Forms whose pixels are on an external surface, reached through SurfacePlugin.
#pragma once

#include <cstdint>

#include "blit_state.h"

namespace gorvel::bitblt {

// Fails the primitive unless the surface exists and has a layout that we can draw in.
PixelLayout querySurfaceFormat(int32_t handle);

// Gives every Raster of the transfer an address. Otherwise it fails the primitive, leaves nothing locked and
// answers false. The rectangles are what will be written and what will be read.
bool lockBlitSurfaces(BlitState& state, const Rectangle& written, const Rectangle& read);

// Ends a lock that succeeded.
void unlockBlitSurfaces(BlitState& state, const Rectangle& changed);

// SurfacePlugin has been unloaded.
void forgetSurfaceFunctions();

}  // namespace gorvel::bitblt
