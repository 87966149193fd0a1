// Keyboard and mouse. The image either takes events from a queue, or polls the state of both.
#pragma once

#include <windows.h>

namespace gorvel::host {

inline bool hasFocusFlag = false;

// For a move, and for a button that goes down or up.
void recordMouse(const MSG& message);
void recordWheel(const MSG& message);
// For a key that goes down or up, and for a character. Answers false if the system should see it too.
bool recordKey(const MSG& message);

}  // namespace gorvel::host
