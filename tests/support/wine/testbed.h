// The test bed that scripts/testbed sets up, and where things are in it.
#pragma once

#include <filesystem>
#include <string>

namespace gorvel::test {

// Starts this program afresh inside the test bed, unless it is there already.
void enterTestbed(char** arguments);

// The name by which a Windows program reaches a Linux file.
std::string windowsPath(const std::filesystem::path& path);

// The Windows build whose programs the tests run: win64, or what GORVEL_PRESET names (win32 or win64).
std::string windowsPreset();

// Finds "Gorvel.exe", or a program or DLL declared with gorvel_add_windows_program, in that build. Throws if
// it is not built.
std::filesystem::path windowsProgram(const std::string& fileName);

// Where COM<number> leads, for 1 to 16. A test puts a link to a pseudo-terminal there.
std::filesystem::path serialPortPath(int number);

// A file of the checkout.
std::filesystem::path projectPath(const std::filesystem::path& relativePath);

}  // namespace gorvel::test
