// Opening files for the image, and moving about in them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string_view>

#include "gorvel/win32/paths.h"
#include "gorvel/win32/resource.h"

namespace gorvel::host {

// A writable file is made if it is missing, is never emptied, and admits no second writer.
inline FileHandle openFile(std::string_view name, bool writable, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    const auto path = systemPath(name);
    if (!path) return {};
    return FileHandle{CreateFileA(path->c_str(), GENERIC_READ | (writable ? GENERIC_WRITE : 0),
                                  FILE_SHARE_READ | (writable ? 0 : FILE_SHARE_WRITE), nullptr,
                                  writable ? OPEN_ALWAYS : OPEN_EXISTING, flags, nullptr)};
}

inline bool seekTo(HANDLE file, int64_t position) {
    return position >= 0 && SetFilePointerEx(file, {.QuadPart = position}, nullptr, FILE_BEGIN);
}

}  // namespace gorvel::host
