#include "win32/console.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <utility>

#include "gorvel/win32/threads.h"
#include "win32/preferences.h"

namespace gorvel::host {
namespace {

constexpr int ConsoleHeight = 100;
// The control gets slower the more it holds, so the oldest text makes way, and a burst of output is typed in
// a few large pieces.
constexpr size_t Capacity = 30'000;
constexpr DWORD BurstMilliseconds = 100;

constexpr std::string_view Banner =
    "# Debug console\n"
    "# To close: F2 -> 'debug options' -> 'show output console'\n"
    "# To disable: F2 -> 'debug options' -> 'show console on errors'\n";

std::atomic<HWND> console{nullptr};
DWORD lastTyped = 0;  // a tick count

// Only the window's thread talks to the control. Any other would have to wait for that thread, which may be
// waiting for it in turn, so it leaves its text here. Never destroyed: it may do so while the program ends.
struct WaitingText {
    Lock lock;
    std::string text;
};
WaitingText& waiting = *new WaitingText;

// The control is painted afresh rather than scrolled: under Wine, scrolling a child of a window that Direct3D
// draws in may never return.
class PausedDrawing {
public:
    PausedDrawing() {
        if (wasDrawing_) DefWindowProcA(console, WM_SETREDRAW, FALSE, 0);
    }
    ~PausedDrawing() {
        if (!wasDrawing_) return;
        DefWindowProcA(console, WM_SETREDRAW, TRUE, 0);
        RedrawWindow(console, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    }

private:
    bool wasDrawing_ = IsWindowVisible(console);
};

void replaceText(size_t start, size_t end, const char* text) {
    SendMessageA(console, EM_SETSEL, start, static_cast<LPARAM>(end));
    SendMessageA(console, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
}

void typeIntoConsole(std::string_view text) {
    std::string typed;
    for (const char character : text) {
        if (character == '\n') typed += '\r';
        if (character != '\r' && character != '\0') typed += character;
    }
    if (typed.size() > Capacity) typed.erase(0, typed.size() - Capacity);
    const auto held = static_cast<size_t>(GetWindowTextLengthA(console));
    const size_t kept = std::min(held, Capacity - typed.size());
    const PausedDrawing paused;
    if (kept < held) replaceText(0, held - kept, "");
    replaceText(kept, kept, typed.c_str());
    lastTyped = GetTickCount();
}

}  // namespace

void createConsole(HWND mainWindow) {
    console = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_BORDER | WS_HSCROLL | WS_VSCROLL | ES_MULTILINE, 0,
                              0, CW_USEDEFAULT, CW_USEDEFAULT, mainWindow, nullptr, GetModuleHandleA(nullptr),
                              nullptr);
    RECT client{};
    GetClientRect(mainWindow, &client);
    placeConsole(client.right, client.bottom);
}

HWND consoleWindow() { return console; }

void placeConsole(int clientWidth, int clientHeight) {
    if (console) MoveWindow(console, 0, clientHeight - ConsoleHeight, clientWidth, ConsoleHeight, TRUE);
}

void applyConsolePreference() {
    if (console) ShowWindow(console, preferences.showsConsole ? SW_SHOW : SW_HIDE);
}

void appendToConsole(std::string_view text) {
    if (!console) return;
    bool isFirst = false;
    {
        const std::scoped_lock guard{waiting.lock};
        isFirst = waiting.text.empty();
        waiting.text += text;
        if (waiting.text.size() > 2 * Capacity) waiting.text.erase(0, waiting.text.size() - Capacity);
    }
    if (GetWindowThreadProcessId(console, nullptr) == GetCurrentThreadId() &&
        GetTickCount() - lastTyped > BurstMilliseconds)
        showWaitingConsoleText();
    else if (isFirst)
        PostMessageA(GetParent(console), ConsoleTextMessage, 0, 0);
}

void showWaitingConsoleText() {
    std::unique_lock guard{waiting.lock};
    const std::string text = std::exchange(waiting.text, {});
    guard.unlock();
    if (text.empty()) return;

    if (preferences.showsConsoleOnOutput && !preferences.showsConsole) {
        preferences.showsConsole = 1;
        applyConsolePreference();
        checkPreferenceItems();
        typeIntoConsole(Banner);
    }
    typeIntoConsole(text);
}

}  // namespace gorvel::host
