// An image that does everything at once, for as long as it is told to.
//
// It works in stages. After each it reports the number of rounds so far, and rests until a key comes: QuitKey
// ends it, and any other starts the next stage. Every round takes a snapshot while its work is under way;
// such a snapshot, when it is resumed, checks its objects, reports true and quits. Whatever goes wrong stops
// it.
#pragma once

#include "tools/imagebuilder/image.h"

namespace gorvel::test {

constexpr char QuitKey = 'q';

void buildSoakImage(builder::Image& image);

}  // namespace gorvel::test
