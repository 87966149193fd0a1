// A path that the sandbox admits still lies within it once the standard library has resolved its dots.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "plugins/SecurityPlugin/sandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr std::string_view Pieces[] = {"\\", "/", ".", "..", "a", "x", " ", "\\a"};
    std::string path;
    for (const uint8_t byte : std::span{data, size}) path += Pieces[byte % std::size(Pieces)];
    if (!gorvel::security::admitsDirectory("\\a", path)) return 0;

    std::ranges::replace(path, '\\', '/');
    if (!std::filesystem::path{path + "/"}.lexically_normal().string().starts_with("/a/")) std::abort();
    return 0;
}
