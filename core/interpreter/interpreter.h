// Running the image.
#pragma once

#include <cstdint>

namespace gorvel::core {

// Brings hooks, bindings, caches, registers and interrupts into the state in which a freshly loaded image
// starts. The heap must be ready; the caller then activates the image's process.
void resetInterpreter();

[[noreturn]] void runBytecodes();

// The last bytecode byte consumed, for the crash report.
uint8_t byteAtInstructionPointer();

}  // namespace gorvel::core
