// The Windows host's error output: log, console and standard error.
#include "error_output.h"
#include "gorvel/win32/output.h"

namespace gorvel::genie {

void printError(const char* text) { host::consoleFprintf(stderr, "%s", text); }

}  // namespace gorvel::genie
