// The entry point of Gorvel.exe.
#include <windows.h>

#include "win32/startup.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, char* commandLine, int showCommand) {
    gorvel::host::runProgram(commandLine, showCommand);
    return 0;
}
