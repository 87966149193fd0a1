// Showing the display form.
#pragma once

#include <cstdint>

#include "gorvel/oop.h"

namespace gorvel::core {

// While set, modules show nothing: the image flushes the display itself.
inline bool deferDisplayUpdates = false;

// Does nothing for any other form than the display form; fails the primitive if that is malformed.
void showFormRegion(Oop form, int32_t left, int32_t top, int32_t right, int32_t bottom);
void redrawWholeScreen();
// For the host's paint handler, which may run inside any primitive: leaves the success flag alone.
void repaintScreen();

// SurfacePlugin has been unloaded.
void forgetSurfacePlugin();

}  // namespace gorvel::core
