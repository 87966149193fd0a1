// The main window, as modules see it. For the interpreter's thread, which is also the window's.
#pragma once

#include <windows.h>

#include <cstdint>

namespace gorvel::host {

// Null before start-up has made it, and in an NT service. In a browser, switching full screen replaces the
// window, so read this at each use.
inline HWND stWindow = nullptr;

// A hook that answers non-zero has dealt with the message. Whoever installs one calls its predecessor.
using MessageHook = int (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Sees every message before the host does.
inline MessageHook preMessageHook = nullptr;
// Sees the messages that the host has no use for.
inline MessageHook firstMessageHook = nullptr;

enum class DragKind : int32_t { Enter = 1, Move, Leave, Drop };

// Puts an event into the image's queue, stamped with the clock and the modifier keys that are down.
void queueDragDropEvent(DragKind kind, int32_t x, int32_t y, int32_t fileCount);

}  // namespace gorvel::host
