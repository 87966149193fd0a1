// Scratch directories and whole files.
#include "tests/support/utilities/files.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace gorvel::test {

ScratchDirectory::ScratchDirectory() {
    std::random_device random;
    do {
        // create_directory answers false when the directory already exists, and the loop then
        // draws another number. Other errors throw.
        path_ = std::filesystem::temp_directory_path() / ("gorvel-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
}

ScratchDirectory::~ScratchDirectory() {
    if (std::getenv("GORVEL_KEEP_SCRATCH")) {
        std::fprintf(stderr, "Kept %s\n", path_.string().c_str());
        return;
    }
    // With an error code remove_all reports failures without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string readTextFile(const std::filesystem::path& path) {
    const std::ifstream file{path, std::ios::binary};
    if (!file) throw std::runtime_error{"cannot read " + path.string()};
    std::ostringstream contents;
    // An empty file inserts nothing and sets the failure bit of the string stream, but the answer
    // is still an empty string.
    contents << file.rdbuf();
    return std::move(contents).str();
}

std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    const auto text = readTextFile(path);
    return {text.begin(), text.end()};
}

void writeFile(const std::filesystem::path& path, std::string_view text) {
    std::ofstream file{path, std::ios::binary};
    file << text;
    // Closing here flushes the buffer, so a late write error reaches the check below. The
    // destructor would hide it. A failed open is caught there as well.
    file.close();
    if (!file) throw std::runtime_error{"cannot write " + path.string()};
}

void writeFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    writeFile(path, std::string_view{reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

}  // namespace gorvel::test
