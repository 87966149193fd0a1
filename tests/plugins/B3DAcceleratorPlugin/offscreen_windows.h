// The X windows in which Wine presents the OpenGL pictures of child windows.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/wine/private_display.h"

namespace gorvel::test {

// The pixels of each, oldest window first, as 0x00RRGGBB in rows from the top.
std::vector<std::vector<uint32_t>> captureOffscreenWindows(const PrivateDisplay& display);

}  // namespace gorvel::test
