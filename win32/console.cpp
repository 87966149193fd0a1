#include "win32/console.h"

#include <atomic>
#include <mutex>
#include <string>
#include <utility>

#include "gorvel/win32/threads.h"
#include "win32/preferences.h"

namespace gorvel::host {
namespace {

constexpr int ConsoleHeight = 100;
// More than the control will take.
constexpr size_t MaxWaitingText = 64 << 10;

constexpr std::string_view Banner =
    "# Debug console\n"
    "# To close: F2 -> 'debug options' -> 'show output console'\n"
    "# To disable: F2 -> 'debug options' -> 'show console on errors'\n";

std::atomic<HWND> console{nullptr};

// Only the window's thread talks to the control. Any other would have to wait for that thread, which may be
// waiting for it in turn, so it leaves its text here. Never destroyed: it may do so while the program ends.
struct WaitingText {
    Lock lock;
    std::string text;
};
WaitingText& waiting = *new WaitingText;

void typeIntoConsole(std::string_view text) {
    std::string typed;
    for (const char character : text) {
        if (character == '\n') typed += '\r';
        if (character != '\r' && character != '\0') typed += character;
    }
    const int end = GetWindowTextLengthA(console);
    SendMessageA(console, EM_SETSEL, static_cast<WPARAM>(end), end);
    SendMessageA(console, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(typed.c_str()));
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
        waiting.text += text.substr(0, MaxWaitingText - waiting.text.size());
    }
    if (GetWindowThreadProcessId(console, nullptr) == GetCurrentThreadId())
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
