// What the main window does with its messages.
#include <optional>
#include <utility>

#include "core/host.h"
#include "gorvel/win32/output.h"
#include "win32/command_line.h"
#include "win32/console.h"
#include "win32/display.h"
#include "win32/input.h"
#include "win32/main_window.h"
#include "win32/notify_icon.h"
#include "win32/preferences.h"

namespace gorvel::host {
namespace {

constexpr int ClosedByUserStatus = 1;

// Nothing leaves the message to the system.
using Answer = std::optional<LRESULT>;
constexpr Answer Handled = 1;

Answer handledIf(bool isHandled) { return isHandled ? Handled : std::nullopt; }

bool callHook(MessageHook hook, const MSG& message) {
    return hook && hook(message.hwnd, message.message, message.wParam, message.lParam) != 0;
}

// Drivers from before WM_MOUSEWHEEL send a registered message in its place.
bool isWheelMessage(UINT message) {
    static const UINT legacyWheelMessage = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
    return message == WM_MOUSEWHEEL || message == legacyWheelMessage;
}

void offerToQuit() {
    if (messageBoxFormat(MB_YESNO, "Gorvel", "Quit Gorvel without saving?") != IDYES) return;
    removeNotifyIcon();  // the shell knows it by its window
    DestroyWindow(std::exchange(stWindow, nullptr));
    ioExit(ClosedByUserStatus);
}

Answer onCommand(WPARAM wParam) {
    constexpr UINT CommandBits = 0xFFF0;  // the system uses the other four
    const UINT command = wParam & CommandBits;
    if (const MenuItem item{command}; item >= MenuItem::First && item <= MenuItem::Last) {
        handlePreferenceCommand(item);
        return Handled;
    }
    if (command == SC_MINIMIZE && options.headlessFlag) {
        ShowWindow(stWindow, SW_HIDE);
        return Handled;
    }
    if (command != SC_CLOSE) return std::nullopt;
    offerToQuit();
    return 0;
}

void onActivate(bool isActive) {
    if (!isActive)
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    else if (preferences.boostsPriority)
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
}

Answer onInput(const MSG& message) {
    switch (message.message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (GetFocus() != stWindow) SetFocus(stWindow);
        SetCapture(stWindow);
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: ReleaseCapture(); break;
    case WM_MOUSEMOVE: break;

    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR: return handledIf(GetFocus() != consoleWindow() && recordKey(message));

    default: return handledIf(callHook(firstMessageHook, message));
    }
    recordMouse(message);
    return Handled;
}

Answer onMessage(const MSG& message) {
    if (callHook(preMessageHook, message)) return Handled;
    if (isWheelMessage(message.message)) {
        recordWheel(message);
        return Handled;
    }

    switch (message.message) {
    case WM_SIZE:
        if (message.hwnd == stWindow) placeConsole(LOWORD(message.lParam), HIWORD(message.lParam));
        [[fallthrough]];
    case WM_MOVE: return handledIf(message.hwnd == stWindow);

    case WM_ACTIVATE: onActivate(LOWORD(message.wParam) != WA_INACTIVE); return Handled;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: hasFocusFlag = message.message == WM_SETFOCUS; return std::nullopt;

    case WM_PAINT: paintWindow(message.hwnd); return Handled;
    case WM_ERASEBKGND:
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR: return Handled;
    case WM_SETCURSOR: return handledIf(LOWORD(message.lParam) == HTCLIENT && showImageCursor());

    case WM_COMMAND:
    case WM_SYSCOMMAND: return onCommand(message.wParam);
    case NotifyIconMessage: handleNotifyIconMessage(message.wParam, message.lParam); return 0;
    case ConsoleTextMessage: showWaitingConsoleText(); return 0;
    default: return onInput(message);
    }
}

}  // namespace

LRESULT CALLBACK vmWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const Answer answer =
        onMessage({window, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}});
    return answer ? *answer : DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace gorvel::host
