#include "core/interpreter/fatal_error.h"

#include <string>
#include <utility>

#include "core/host.h"
#include "core/interpreter/stack_printer.h"

namespace gorvel::core {
namespace {

// Set before printing begins, so that an error while printing cannot start it again.
bool finalStackPrinted = false;

}  // namespace

void printFinalStack() {
    if (!std::exchange(finalStackPrinted, true)) printActiveStack();
}

void rearmFinalStack() { finalStackPrinted = false; }

void fatalError(std::string_view message) {
    host::ioPrint("\n" + std::string{message} + "\n\n");
    printFinalStack();
    host::ioExit(FatalExitStatus);
}

}  // namespace gorvel::core
