// What a transfer should do, worked out pixel by pixel in the plainest way. It shares no code with the
// module.
#pragma once

#include <cstdint>

#include "blit.h"

namespace gorvel::test::model {

// Each changes the Blit's destination, and its colour table if the rule tallies. This one answers the
// difference.
uint64_t copy(Blit& blit);
void warp(Blit& blit);
void drawLine(Blit& blit, int deltaX, int deltaY);

}  // namespace gorvel::test::model
