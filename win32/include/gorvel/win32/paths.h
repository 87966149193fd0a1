// The paths that the host knows, and how a name from the image becomes a path for the system.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace gorvel::host {

constexpr size_t MaxPathLength = MAX_PATH - 1;

// The name with a terminator behind it. A name that is too long or holds a terminator of its own is refused:
// cut short, it would name another file.
inline std::optional<std::string> systemPath(std::string_view name) {
    if (name.size() > MaxPathLength || name.find('\0') != std::string_view::npos) return std::nullopt;
    return std::string{name};
}

// The full path of the program file, and that of the preferences file beside it.
std::string vmFileName();
std::string iniFilePath();
std::string imageName();

// Both end with a backslash. Until start-up has found an image, its directory is the program's.
std::string vmDirectory();
std::string imageDirectory();

}  // namespace gorvel::host
