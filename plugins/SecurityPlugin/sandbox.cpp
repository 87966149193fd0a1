#include "sandbox.h"

#include <string>

namespace gorvel::security {
namespace {

std::string_view withoutFinalBackslashes(std::string_view directory) {
    while (directory.ends_with('\\')) directory.remove_suffix(1);
    return directory;
}

}  // namespace

bool admitsFile(std::string_view sandbox, std::string_view path) {
    const std::string_view root = withoutFinalBackslashes(sandbox);
    // Without the backslash, "alice" would admit "alicex".
    const std::string prefix = std::string{root} + '\\';
    return !root.empty() && path.starts_with(prefix) && path.find("..", prefix.size()) == path.npos;
}

bool admitsDirectory(std::string_view sandbox, std::string_view path) {
    return (!path.empty() && path == withoutFinalBackslashes(sandbox)) || admitsFile(sandbox, path);
}

}  // namespace gorvel::security
