// Running a transfer over a rectangle.
#pragma once

#include <cstdint>

#include "geometry.h"
#include "transfer.h"

namespace gorvel::bitblt {

// The Region is not empty. Answers the difference, if the rule counts one.
uint64_t copyRegion(const Transfer& transfer, const Region& region);

}  // namespace gorvel::bitblt
