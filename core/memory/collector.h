// The garbage collector. Both collections move objects; they save the interpreter's registers into the active
// process before, and load them again afterwards.
#pragma once

namespace gorvel::core {

void collectYoung();
void collectAll();

// True while headers or fields are in a state that only the collector understands.
bool isHeapBeingRearranged();

}  // namespace gorvel::core
