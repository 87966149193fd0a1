// The message pump, which runs whenever the image asks for input, and twice a second in any case.
#include <windows.h>

#include <windowsx.h>

#include "core/host.h"
#include "gorvel/win32/window.h"
#include "win32/browser.h"
#include "win32/command_line.h"
#include "win32/console.h"
#include "win32/display.h"
#include "win32/service.h"

namespace gorvel::host {
namespace {

// Modules make child windows to draw into. To the image they are part of its screen, mouse and all.
void forwardMouseOfChild(const MSG& message) {
    const UINT kind = message.message;
    if (kind < WM_MOUSEMOVE || kind > WM_MBUTTONUP || kind == WM_LBUTTONDBLCLK || kind == WM_RBUTTONDBLCLK)
        return;
    if (!stWindow || message.hwnd == consoleWindow() || GetParent(message.hwnd) != stWindow) return;

    POINT point{GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
    MapWindowPoints(message.hwnd, stWindow, &point, 1);
    PostMessageA(stWindow, kind, message.wParam, MAKELPARAM(point.x, point.y));
}

}  // namespace

void ioProcessWindowMessages() {
    if (isNtService()) return obeyServiceStop();

    handOverWaitingArea();
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.hwnd)
            forwardMouseOfChild(message);
        else
            handleBrowserMessage(message);
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    if (options.browserWindowHandle && !IsWindow(options.browserWindowHandle)) ioQuitVm();
}

}  // namespace gorvel::host
