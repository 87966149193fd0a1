// A private copy of a Windows program.
#include "tests/support/wine/installation.h"

namespace gorvel::test {

Installation::Installation(const std::string& programName) : program_{add(programName)} {}

std::filesystem::path Installation::add(const std::string& fileName) const {
    auto copy = scratch_ / fileName;
    copy_file(windowsProgram(fileName), copy);
    return copy;
}

}  // namespace gorvel::test
