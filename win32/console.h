// The console: an edit control along the bottom of the main window that shows the program's output.
#pragma once

#include <windows.h>

#include <string_view>

namespace gorvel::host {

// Posted to the main window when text has been left waiting for the console.
constexpr UINT ConsoleTextMessage = WM_APP;

void createConsole(HWND mainWindow);
HWND consoleWindow();
void placeConsole(int clientWidth, int clientHeight);
// Shows or hides it, as the preferences say.
void applyConsolePreference();

// For any thread.
void appendToConsole(std::string_view text);
void showWaitingConsoleText();

}  // namespace gorvel::host
