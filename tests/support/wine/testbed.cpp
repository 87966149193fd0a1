// The test bed that scripts/testbed sets up, and where things are in it.
#include "tests/support/wine/testbed.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace gorvel::test {

// Finds the project's files from GORVEL_ROOT, restarts a test program inside the test bed, and
// turns host paths into Windows ones. The root must exist, since canonical throws otherwise, but
// the path below it need not.
std::filesystem::path projectPath(const std::filesystem::path& relativePath) {
    return std::filesystem::canonical(GORVEL_ROOT) / relativePath;
}

void enterTestbed(char** arguments) {
    const char* current = std::getenv("GORVEL_TESTBED");
    // The restarted program comes through here again, and this match is what stops it from
    // restarting forever.
    if (current && current == projectPath("build/wine")) return;

    std::string script = projectPath("scripts/testbed");
    // The link is resolved now because after execv it would name whatever runs the script.
    std::string self = std::filesystem::read_symlink("/proc/self/exe");
    // The command holds bare pointers into both strings, so they must live until execv. The
    // program's own path replaces the first argument, which the loop skips.
    std::vector<char*> command{script.data(), self.data()};
    while (*++arguments) command.push_back(*arguments);
    command.push_back(nullptr);
    execv(script.c_str(), command.data());
    // Reached only when execv fails, as success replaces the process.
    throw std::runtime_error{"cannot run " + script};
}

std::string windowsPath(const std::filesystem::path& path) {
    // Wine's drive Z: is the host's root, so /tmp/a becomes Z:\tmp\a.
    auto name = "Z:" + std::filesystem::absolute(path).string();
    std::ranges::replace(name, '/', '\\');
    return name;
}

std::string windowsPreset() {
    const char* preset = std::getenv("GORVEL_PRESET");
    // An empty variable counts as unset.
    if (!preset || !*preset) return "win64";
    if (preset != std::string_view{"win32"} && preset != std::string_view{"win64"})
        throw std::runtime_error{std::string{"GORVEL_PRESET names no Windows build: "} + preset};
    return preset;
}

std::filesystem::path windowsProgram(const std::string& fileName) {
    const std::string preset = windowsPreset();
    for (const auto& directory :
         {projectPath("build") / preset, projectPath("build") / preset / "programs"}) {
        // The first match wins, so a file directly in the preset's directory hides one of the same
        // name under programs.
        if (auto path = directory / fileName; exists(path)) return path;
    }
    throw std::runtime_error{fileName + " is not built: run scripts/build " + preset};
}

std::filesystem::path serialPortPath(int number) {
    return projectPath("build/wine/ports/com" + std::to_string(number));
}

}  // namespace gorvel::test
