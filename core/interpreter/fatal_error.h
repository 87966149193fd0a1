// The end of a run that cannot go on.
#pragma once

#include <string_view>

namespace gorvel::core {

constexpr int FatalExitStatus = -1;

// Prints the message and the active stack, and ends the program.
[[noreturn]] void fatalError(std::string_view message);

// Prints the active stack, unless the end of this run has printed it already.
void printFinalStack();
void rearmFinalStack();

}  // namespace gorvel::core
