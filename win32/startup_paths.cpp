#include "win32/startup_paths.h"

#include <algorithm>

#include "core/host.h"
#include "gorvel/win32/resource.h"
#include "win32/main_window.h"

namespace gorvel::host {
namespace {

struct ImagePaths {
    std::string name;
    std::string directory;  // of the image that was started; a new name does not change it
} image;

// Up to and including the last backslash; empty if there is none.
std::string directoryOf(const std::string& path) { return path.substr(0, path.rfind('\\') + 1); }

std::string fullPathOf(const std::string& name) {
    std::string path(GetFullPathNameA(name.c_str(), 0, nullptr, nullptr), '\0');
    const DWORD length =
        GetFullPathNameA(name.c_str(), static_cast<DWORD>(path.size()), path.data(), nullptr);
    return length > 0 && length < path.size() ? path.substr(0, length) : name;
}

// Nothing unless the last component of the path is a short name.
std::optional<std::string> longNameOf(const std::string& path, const std::string& component) {
    constexpr size_t MaxShortNameLength = 12;
    if (component.empty() || component.size() > MaxShortNameLength) return std::nullopt;
    WIN32_FIND_DATAA entry;
    const FindHandle search{FindFirstFileA(path.c_str(), &entry)};
    if (!search || lstrcmpiA(entry.cAlternateFileName, component.c_str()) != 0) return std::nullopt;
    return entry.cFileName;
}

}  // namespace

std::string vmFileName() {
    char path[MAX_PATH] = "";
    return {path, std::min<size_t>(GetModuleFileNameA(nullptr, path, sizeof path), MaxPathLength)};
}

std::string iniFilePath() {
    constexpr std::string_view Extension = "ini";
    std::string path = vmFileName();
    path.resize(path.size() - std::min(path.size(), Extension.size()));
    return path.append(Extension);
}

std::string vmDirectory() {
    const std::string directory = directoryOf(vmFileName());
    return directory.empty() ? fullPathOf(".\\") : directory;
}

std::string imageName() { return image.name; }
std::string imageDirectory() { return image.directory.empty() ? vmDirectory() : image.directory; }

void setImageName(std::string name) { image.name = std::move(name); }

bool ioSetImageName(std::string_view name) {
    name = name.substr(0, name.find('\0'));
    std::string path = name.find('\\') == std::string_view::npos ? directoryOf(image.name) : "";
    image.name = path.append(name).substr(0, MaxPathLength);
    refreshWindowTitle();
    return true;
}

std::string expandShortPathNames(std::string path) {
    for (size_t end = path.size(); end > 0;) {
        const size_t separator = path.find_last_of("\\/", end - 1);
        if (separator == std::string::npos) break;
        const std::string component = path.substr(separator + 1, end - separator - 1);
        const auto longName = longNameOf(path.substr(0, end), component);
        if (longName && path.size() - component.size() + longName->size() <= MaxPathLength)
            path.replace(separator + 1, component.size(), *longName);
        end = separator;
    }
    return path;
}

void resolveStartupPaths() {
    image.name = expandShortPathNames(fullPathOf(image.name));
    image.directory = directoryOf(image.name);
}

}  // namespace gorvel::host
