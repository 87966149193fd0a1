// Library files, for the module loader.
#include <windows.h>

#include <string>

#include "core/host.h"
#include "gorvel/win32/resource.h"

namespace gorvel::host {

void* ioLoadLibrary(const char* path) {
    // The system adds ".dll" to a name without an extension, unless it ends with a dot.
    std::string exactPath = path;
    const size_t last = exactPath.find_last_of(".\\/");
    if (last == std::string::npos || exactPath[last] != '.') exactPath += '.';

    // The loader tries many names, and a file that is no library is not worth a box.
    const UINT errorMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE library = LoadLibraryA(exactPath.c_str());
    SetErrorMode(errorMode);
    return library;
}

void* ioFindLibrarySymbol(void* library, const char* name) {
    return findInLibrary<void>(static_cast<HMODULE>(library), name);
}

void ioFreeLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

bool ioIsExecutable(const void* address) {
    constexpr DWORD Executable =
        PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    MEMORY_BASIC_INFORMATION page{};
    return VirtualQuery(address, &page, sizeof page) != 0 && (page.Protect & Executable) != 0;
}

}  // namespace gorvel::host
