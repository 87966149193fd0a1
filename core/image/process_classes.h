// A process has one class while the image runs, and another while it lies in an image file.
#pragma once

#include "core/memory/heap.h"

namespace gorvel::core {

// Gives the class to the active process, and to all that wait: on a semaphore, or for their turn to run.
void setAllProcessClasses(WellKnown aClass);

// Whether the core can read that many fields of any value, and rely on them.
bool hasPlainFields(Oop oop, uint32_t count);
bool isProcess(Oop oop);
// Whether any value is a linked list that holds only processes.
bool isProcessList(Oop oop);

}  // namespace gorvel::core
