// What the program does for the modules that are linked into it, beyond the operations table, which cannot
// grow. Both are for the interpreter's thread only.
#pragma once

#include <cstddef>
#include <string_view>

#include "gorvel/oop.h"

namespace gorvel {

// A byte object of zeros; may move every object. Where newInstance would end the program, or use up the
// low-space reserve, this answers 0.
Oop newBytesIfRoom(Oop aClass, size_t count);

// Prints to the program's log, console and standard error.
void printError(std::string_view text);

}  // namespace gorvel
