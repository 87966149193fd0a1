// What happens when nobody handles an exception.
#pragma once

namespace gorvel::host {

// From now on a floating-point exception is masked and its instruction retried; any other appends a report to
// crash.dmp beside the program, and ends the process.
void installCrashHandler();

}  // namespace gorvel::host
