// Showing the image's screen and cursor in the main window.
#pragma once

#include <windows.h>

namespace gorvel::host {

// Has the core redraw its screen, of which only the window's invalid area is transferred.
void paintWindow(HWND window);
// Leaves the deferred updates that no flush has drawn to the system's paint message. Called before messages
// are taken, by the pump and by whatever waits for them.
void handOverWaitingArea();
void deletePalette();

// Answers whether the image has defined a cursor.
bool showImageCursor();

}  // namespace gorvel::host
