// The whole program, on a system that is altered as the environment variable ALTERATION says.
#include <windows.h>

#include <cstdlib>
#include <string_view>

#include "gorvel/win32/output.h"
#include "win32/startup.h"
#include "win32/system_calls.h"

namespace gorvel::test {
namespace {

DWORD WINAPI versionOfWindows95() { return 0xC0000004; }

DWORD WINAPI registerServiceProcess(DWORD process, DWORD kind) {
    host::printFormatted("registered %s as %lu\n", process == GetCurrentProcessId() ? "itself" : "another",
                         kind);
    return 1;
}

FARPROC WINAPI findInWindows95(HMODULE library, const char* name) {
    if (std::string_view{name} != "RegisterServiceProcess") return GetProcAddress(library, name);
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(registerServiceProcess));
}

int WINAPI drawSingleRows(HDC context, int x, int y, DWORD width, DWORD height, int fromX, int fromY,
                          UINT first, UINT rows, const void* bits, const BITMAPINFO* header, UINT usage) {
    if (rows > 1) return 0;
    return SetDIBitsToDevice(context, x, y, width, height, fromX, fromY, first, rows, bits, header, usage);
}

int WINAPI refuseToStretch(HDC, int, int, int, int, int, int, int, int, const void*, const BITMAPINFO*, UINT,
                           DWORD) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
}

}  // namespace
}  // namespace gorvel::test

int WINAPI WinMain(HINSTANCE, HINSTANCE, char* commandLine, int showCommand) {
    using namespace gorvel::test;
    using gorvel::host::systemCalls;
    const std::string_view alteration = std::getenv("ALTERATION");
    if (alteration == "Windows 95") {
        systemCalls.getVersion = versionOfWindows95;
        systemCalls.getProcAddress = findInWindows95;
    }
    if (alteration == "single rows") systemCalls.setDIBitsToDevice = drawSingleRows;
    if (alteration == "no stretching") systemCalls.stretchDIBits = refuseToStretch;
    gorvel::host::runProgram(commandLine, showCommand);
    return 0;
}
