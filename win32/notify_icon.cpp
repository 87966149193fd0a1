#include "win32/notify_icon.h"

#include <shellapi.h>

#include <cstring>

#include "gorvel/win32/resource.h"
#include "gorvel/win32/window.h"
#include "win32/main_window.h"

namespace gorvel::host {
namespace {

bool isShown = false;

UINT notifyIconId() { return static_cast<UINT>(reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr))); }

bool tellShell(DWORD command) {
    static const HMODULE shell = LoadLibraryA("shell32.dll");
    const auto notify =
        shell ? findInLibrary<decltype(Shell_NotifyIconA)>(shell, "Shell_NotifyIconA") : nullptr;
    if (!notify) return false;

    NOTIFYICONDATAA icon{};
    icon.cbSize = NOTIFYICONDATAA_V1_SIZE;
    icon.hWnd = stWindow;
    icon.uID = notifyIconId();
    icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    icon.uCallbackMessage = NotifyIconMessage;
    icon.hIcon = loadIcon(IconResource::Program);
    std::strcpy(icon.szTip, "Gorvel!");
    return notify(command, &icon);
}

}  // namespace

void addNotifyIcon() { isShown = tellShell(NIM_ADD); }

void removeNotifyIcon() {
    if (isShown) tellShell(NIM_DELETE);
    isShown = false;
}

void handleNotifyIconMessage(WPARAM iconId, LPARAM mouseMessage) {
    if (static_cast<UINT>(iconId) != notifyIconId() || mouseMessage != WM_LBUTTONDBLCLK) return;
    if (!IsWindowVisible(stWindow)) ShowWindow(stWindow, SW_SHOW);
    BringWindowToTop(stWindow);
}

}  // namespace gorvel::host
