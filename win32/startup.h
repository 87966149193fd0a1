// The road from the entry point to the interpreter.
#pragma once

#include <string_view>

namespace gorvel::host {

// `commandLine` is WinMain's: it lacks the program's path. Returns only if no image is to be run, or when the
// program has been an NT service.
void runProgram(std::string_view commandLine, int showCommand);

// Finds the image, makes the window and runs the image. Returns only if no image is to be run.
void startVirtualMachine(std::string_view commandLine, int showCommand);

}  // namespace gorvel::host
