// Finding damage to the heap, and provoking it. Both work on any host.
#pragma once

#include <string>

namespace gorvel::test {

// Describes the first thing that is wrong with the heap, the remembered set or the roots; empty if all is
// sound.
std::string heapFault();

// In this mode every allocation verifies the heap (a fault is a fatal error), runs a full collection, and
// moves every object to where it has not lately been. What they leave is overwritten, so that a stale
// reference or span shows at once. The mode outlasts the loading of an image, and holds VM parameter 5 at 0.
void setCollectAtEveryAllocation(bool isOn);

}  // namespace gorvel::test
