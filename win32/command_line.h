// The command line: the program's path, the VM's options, the image file, and the image's own arguments.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gorvel/win32/settings.h"

namespace gorvel::host {

struct Options {
    std::string serviceName;  // install a service of this name, then end
    bool headlessFlag = false;
    std::string logFilePath;
    uint32_t memoryMegabytes = 0;  // only passed on to an installed service
    HWND browserWindowHandle = nullptr;
    bool serviceModeFlag = false;
    bool broadcast95Flag = false;

    std::vector<std::string> vmArguments;  // the program's path as typed, then the options and their values
    std::vector<std::string> imageArguments;  // the image token and all that follows it
};

// An NT service sets some of them before the command line is parsed.
inline Options options;

// An NT service has no desktop: no window, no icon and nobody to answer a box.
inline bool isNtService() { return options.serviceModeFlag && !isWindows95; }

// Sets the options that the line names, and both lists of arguments. Answers whether the line is well formed.
bool parseCommandLine(std::string_view line, Options& parsed);

}  // namespace gorvel::host
