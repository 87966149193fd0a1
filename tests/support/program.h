// Running a whole program on the test host.
#pragma once

#include <string>

#include "tests/support/report/report.h"
#include "tests/support/test_host.h"

namespace gorvel::test {

// All three run until the program ends, and then unload its modules; after a plain quit they throw if the
// heap is damaged. They use the host as the test has set it up, but for its output, and leave it to be looked
// at.
ProgramResult runProgram(const Image& image, const FileOptions& options = {});
// The kernel, with this for its `main`.
ProgramResult runProgram(const Body& main);
// Such as the snapshot that a program has written to hostState.imageName.
ProgramResult runImageFile(const std::string& path);

}  // namespace gorvel::test
