// The main window as a target for drag and drop, and the files that were dropped on it last.
#pragma once

#include <cstdint>
#include <string>

#include "gorvel/win32/system_modules.h"

namespace gorvel::drop {

// Also forgets the files.
void revokeDropTarget();

// They count from 1. Null when there is no such file.
const std::string* droppedFileName(int32_t index);

}  // namespace gorvel::drop
