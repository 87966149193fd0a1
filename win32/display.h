// Showing the image's screen and cursor in the main window.
#pragma once

#include <windows.h>

namespace gorvel::host {

// Has the core redraw its screen, of which only the window's invalid area is transferred.
void paintWindow(HWND window);
void deletePalette();

// Answers whether the image has defined a cursor.
bool showImageCursor();

}  // namespace gorvel::host
