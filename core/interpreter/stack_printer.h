// Printing the stack of a process. The printer trusts nothing that it reads: it runs after things went wrong.
#pragma once

#include <cstdint>

#include "gorvel/oop.h"

namespace gorvel::core {

// Prints nothing while there is no stack to speak of: before an image is loaded, and during a collection.
void printActiveStack();
void printProcessStack(Oop process, uint32_t frameLimit);

}  // namespace gorvel::core
