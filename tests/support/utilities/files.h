// Scratch directories and whole files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gorvel::test {

// A new, empty directory, removed with all that is in it. With GORVEL_KEEP_SCRATCH in the environment it is
// kept, and its path printed.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::vector<uint8_t> readFile(const std::filesystem::path& path);
std::string readTextFile(const std::filesystem::path& path);

void writeFile(const std::filesystem::path& path, std::span<const uint8_t> bytes);
void writeFile(const std::filesystem::path& path, std::string_view text);

}  // namespace gorvel::test
