// The icon in the notification area, which is all that a headless program shows of itself.
#pragma once

#include <windows.h>

namespace gorvel::host {

// What the icon sends to the main window.
constexpr UINT NotifyIconMessage = WM_USER + 42;

void addNotifyIcon();
void removeNotifyIcon();
void handleNotifyIconMessage(WPARAM iconId, LPARAM mouseMessage);

}  // namespace gorvel::host
