// Any other host offers modules just one way to print.
#include "error_output.h"
#include "gorvel/module.h"

namespace gorvel::genie {

void printError(const char* text) { print("%s", text); }

}  // namespace gorvel::genie
