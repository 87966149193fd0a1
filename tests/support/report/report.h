// How a program tells a test what it has found. This side needs no core, so system tests use it too.
#pragma once

#include <string>
#include <string_view>

#include "tools/imagebuilder/image.h"

namespace gorvel::test {

using namespace builder;

// A statement: prints the value at once, through the Report module. Gorvel.exe needs Report.dll beside the
// image.
void report(const Expr& value);

struct ProgramResult {
    int status = 0;
    Literals report = {};
    std::string output = {};  // all else that was printed
};

// A report that is not yet complete is left out, so this also suits a program that is still running.
ProgramResult parseProgramOutput(int status, std::string_view output);

}  // namespace gorvel::test
