// A private copy of a Windows program, so that the files it keeps beside itself belong to one test.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/utilities/files.h"
#include "tests/support/wine/windows_process.h"

namespace gorvel::test {

class Installation {
public:
    explicit Installation(const std::string& programName = "Gorvel.exe");

    const std::filesystem::path& directory() const { return scratch_.path(); }
    const std::filesystem::path& program() const { return program_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return scratch_ / name; }

    // Copies a further program or DLL of the same Windows build into the directory, and answers the copy.
    std::filesystem::path add(const std::string& fileName) const;

    WindowsProcess start(const Launch& launch = {}) const { return WindowsProcess{program_, launch}; }
    Outcome run(const Launch& launch = {}) const { return runWindowsProgram(program_, launch); }

private:
    ScratchDirectory scratch_;
    std::filesystem::path program_;
};

}  // namespace gorvel::test
