// How other threads get the interpreter's attention.
#pragma once

namespace gorvel::host {

// Ends the interpreter's idle wait, or else the next one. For any thread.
void wakeInterpreter();

// The periodic timer, which makes the interpreter look at the clock about once a millisecond.
void startTickTimer();
void stopTickTimer();

}  // namespace gorvel::host
