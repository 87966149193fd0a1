// The direct paths of Rule::Over, which lay a translucent 32-bit picture over another Form pixel by pixel.
#pragma once

#include "geometry.h"
#include "transfer.h"

namespace gorvel::bitblt {

// Answers whether one of the paths applied. None of them heeds the halftone, and only the one for 8-bit
// destinations uses the colour map.
bool tryBlendFastPath(const Transfer& transfer, const Region& region);

}  // namespace gorvel::bitblt
