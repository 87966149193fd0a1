// The orderly ways out of the program, all of which pass through ioExit.
#pragma once

#include <atomic>

namespace gorvel::host {

constexpr int FailureStatus = -1;

// The exit handler prints no stack.
inline std::atomic<bool> quietExitFlag{false};
// The image will not run again, and may be in no state to be looked at: the window no longer asks it to
// paint.
inline std::atomic<bool> isEnding{false};

void registerExitHandler();
// The exit handler. Runs at most once, and not at all unless it has been registered.
void platformShutdown();

}  // namespace gorvel::host
