// Where the module says why it has failed.
#pragma once

namespace gorvel::genie {

void printError(const char* text);

}  // namespace gorvel::genie
