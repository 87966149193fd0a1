// The main window, whose client area is the image's screen.
#pragma once

#include <windows.h>

#include "gorvel/win32/window.h"

namespace gorvel::host {

enum class IconResource : WORD { Program = 1, MainWindow = 2 };

inline HICON loadIcon(IconResource icon) {
    return LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(static_cast<WORD>(icon)));
}

// Hidden, with its console and its menu; inside the browser's window if there is one.
void createMainWindow();
// Centres the window, with the extent that the image was saved with.
void setInitialWindowSize();
void refreshWindowTitle();

LRESULT CALLBACK vmWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace gorvel::host
