// Making the main window, and its size and place on the desktop.
#include <algorithm>
#include <string>
#include <utility>

#include "core/host.h"
#include "core/image/image_file.h"
#include "gorvel/win32/paths.h"
#include "gorvel/win32/system_modules.h"
#include "win32/command_line.h"
#include "win32/console.h"
#include "win32/main_window.h"
#include "win32/notify_icon.h"
#include "win32/preferences.h"

namespace gorvel::host {
namespace {

// Creates the main window, either top-level or as a child of a browser's window, and keeps track
// of its client size. Moving between the two kinds means making a new window, so stWindow can
// change on a full-screen switch and its handle should not be kept. Sizes pass to and from the
// core as client sizes, and the frame is added here. The window class must be registered before
// the first window is made.
constexpr char ClassName[] = "GorvelWindowClass";

constexpr DWORD FramedStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD FramedExtendedStyle = WS_EX_APPWINDOW | WS_EX_OVERLAPPEDWINDOW;
constexpr UINT SizeOnly = SWP_NOMOVE | SWP_NOZORDER;

constexpr SIZE DefaultSize{640, 480};
constexpr LONG LeastSide = 64;

struct WindowState {
    SIZE lastClientSize{};  // what a minimised window answers
    bool isFullScreen = false;
} state;

SIZE clientSizeOf(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return {client.right, client.bottom};
}

SIZE screenSize() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

bool isInsideBrowser() {
    // False in full screen even when a browser is host, because the window is then a top-level
    // one. Code that asks for options.browserWindowHandle alone means the host, not the present
    // parent.
    return options.browserWindowHandle && GetParent(stWindow) == options.browserWindowHandle;
}

void registerWindowClass() {
    WNDCLASSA windowClass{};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = vmWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hIcon = loadIcon(IconResource::MainWindow);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = ClassName;
    RegisterClassA(&windowClass);
}

// Takes the place of the present main window, if there is one. Without a parent, it is a top-level window.
void createWindowIn(HWND parent) {
    // A child is made as large as the screen, so that it covers the browser's window at whatever
    // size that has; the parent clips the rest.
    const SIZE size = parent ? screenSize() : SIZE{CW_USEDEFAULT, CW_USEDEFAULT};
    HWND created = CreateWindowExA(parent ? 0 : FramedExtendedStyle, ClassName, "Gorvel!",
                                   parent ? WS_CHILD | WS_CLIPCHILDREN : FramedStyle, 0, 0, size.cx, size.cy,
                                   parent, nullptr, GetModuleHandleA(nullptr), nullptr);
    // stWindow is changed first, so that messages sent during the destruction already find the new
    // handle. The old window goes even if the new one could not be made, and stWindow is then
    // null.
    if (HWND replaced = std::exchange(stWindow, created)) DestroyWindow(replaced);
    if (!stWindow) return;

    createConsole(stWindow);
    createPreferenceMenu();
    refreshWindowTitle();
    SetForegroundWindow(stWindow);
    drop::registerDropTarget();
    // Called for its side effect: it records a client size before the window can be minimised.
    ioWindowExtent();
}

void placeCentred(SIZE outer, SIZE workArea) {
    SetWindowPos(stWindow, nullptr, (workArea.cx - outer.cx) / 2, (workArea.cy - outer.cy) / 2, outer.cx,
                 outer.cy, SWP_NOZORDER | SWP_HIDEWINDOW);
}

void setStyles(DWORD style, DWORD extendedStyle) {
    SetWindowLongA(stWindow, GWL_STYLE, static_cast<LONG>(style));
    SetWindowLongA(stWindow, GWL_EXSTYLE, static_cast<LONG>(extendedStyle));
}

void enterFullScreen() {
    // A child window cannot leave its parent's area, so a top-level one replaces it.
    if (options.browserWindowHandle) createWindowIn(nullptr);
    setStyles(WS_POPUP | WS_CLIPCHILDREN, WS_EX_APPWINDOW);
    ShowWindow(stWindow, SW_SHOWMAXIMIZED);
}

void leaveFullScreen() {
    ShowWindow(stWindow, SW_RESTORE);
    ShowWindow(stWindow, SW_HIDE);
    setStyles(FramedStyle, FramedExtendedStyle);
    // Nothing moves or changes size here. The system keeps the old frame after a change of style
    // until SWP_FRAMECHANGED has it worked out again.
    SetWindowPos(stWindow, nullptr, 0, 0, 0, 0, SizeOnly | SWP_NOSIZE | SWP_NOREDRAW | SWP_FRAMECHANGED);
    if (options.browserWindowHandle) createWindowIn(options.browserWindowHandle);
    ShowWindow(stWindow, SW_SHOWNORMAL);
}

}  // namespace

void createMainWindow() {
    registerWindowClass();
    createWindowIn(options.browserWindowHandle);
}

void refreshWindowTitle() {
    if (!stWindow) return;
    const std::string& setting = preferences.windowTitleSetting;
    SetWindowTextA(stWindow, (setting.empty() ? "Gorvel! (" + imageName() + ")" : setting).c_str());
}

void setInitialWindowSize() {
    if (!stWindow || options.browserWindowHandle) return;
    const uint32_t saved = core::imageSettings.savedWindowSize;
    const SIZE workArea{GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN)};
    // The saved size has the width in its high word and the height in its low word, as
    // ioWindowExtent packs it; 0 means that none was saved.
    SIZE wanted = saved == 0 ? DefaultSize : SIZE{HIWORD(saved), LOWORD(saved)};
    // The upper limit is applied last, so a work area smaller than LeastSide wins.
    wanted.cx = std::min(std::max(wanted.cx, LeastSide), workArea.cx);
    wanted.cy = std::min(std::max(wanted.cy, LeastSide), workArea.cy);

    // What the client area then lacks is the frame.
    placeCentred(wanted, workArea);
    const SIZE client = clientSizeOf(stWindow);
    // The outer size is the wanted size plus what the client area lacked. If 640 by 480 gave a
    // client area of 624 by 441, the window becomes 656 by 519, and its client area 640 by 480.
    placeCentred({2 * wanted.cx - client.cx, 2 * wanted.cy - client.cy}, workArea);
    ioWindowExtent();
}

uint32_t ioWindowExtent() {
    if (!stWindow) return core::imageSettings.savedWindowSize;
    if (isInsideBrowser())
        state.lastClientSize = clientSizeOf(options.browserWindowHandle);
    else if (!IsIconic(stWindow))
        state.lastClientSize = clientSizeOf(stWindow);
    // A width of 640 and a height of 480 give 640 * 65536 + 480 = 41943520.
    return static_cast<uint32_t>(MAKELONG(state.lastClientSize.cy, state.lastClientSize.cx));
}

bool ioResizeWindowClient(int32_t width, int32_t height) {
    if (!IsWindowVisible(stWindow)) return false;
    RECT outer{0, 0, width, height};
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongA(stWindow, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(stWindow, GWL_EXSTYLE)));
    // Within a browser the requested size is ignored, and the child goes on covering its parent.
    const SIZE size =
        isInsideBrowser() ? screenSize() : SIZE{outer.right - outer.left, outer.bottom - outer.top};
    SetWindowPos(stWindow, nullptr, 0, 0, size.cx, size.cy, SizeOnly);
    SetFocus(stWindow);
    return true;
}

void ioFullScreenSwitch(bool on) {
    // Compared with the state kept here and not with the image's setting, which is merely written
    // along with it below. A hidden window is not switched.
    if (on == state.isFullScreen || !IsWindowVisible(stWindow)) return;
    if (on)
        enterFullScreen();
    else
        leaveFullScreen();
    state.isFullScreen = core::imageSettings.fullScreenFlag = on;
    SetForegroundWindow(stWindow);
}

}  // namespace gorvel::host
