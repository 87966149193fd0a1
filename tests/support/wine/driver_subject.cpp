// A program for the driver's own tests. Its first argument says what to do.
#include <windows.h>

#include <cstdio>
#include <string_view>

namespace {

// Acts as a window, a message box, a clipboard user or, given no known task, an echo of its
// arguments. What happens to it shows in its output and exit status, which the driver's tests
// compare word for word.
constexpr UINT OpenResources = WM_APP;

LRESULT CALLBACK report(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CHAR: std::printf("key %c\n", int(wParam)); break;
    case WM_LBUTTONDOWN: std::printf("click %d %d\n", LOWORD(lParam), HIWORD(lParam)); break;
    case WM_DESTROY: PostQuitMessage(0); break;
    case OpenResources:
        // The thread runs Sleep itself and never ends. Its handle and the event's stay open, so
        // each such message adds one thread and two handles.
        CreateThread(nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(Sleep)),
                     reinterpret_cast<void*>(uintptr_t{INFINITE}), 0, nullptr);
        CreateEventA(nullptr, FALSE, FALSE, nullptr);
        // Returning here skips the default handling, so the sender gets the sum: 50 and -8 give
        // 42.
        return LRESULT(wParam) + lParam;
    }
    // Output to a file or pipe is buffered, and a waiting test would not see the line without
    // this.
    std::fflush(stdout);
    return DefWindowProcA(window, message, wParam, lParam);
}

int showWindow() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = report;
    windowClass.hbrBackground = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
    windowClass.lpszClassName = "Subject";
    RegisterClassA(&windowClass);
    CreateWindowA("Subject", "A plain window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 200, 150, nullptr,
                  nullptr, nullptr, nullptr);
    // WM_QUIT makes GetMessageA answer 0 and an error -1; both end the loop.
    for (MSG message; GetMessageA(&message, nullptr, 0, 0) > 0;) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}

// Answers whether the clipboard was empty before.
bool fillClipboard() {
    OpenClipboard(nullptr);
    // This must be asked before EmptyClipboard, which would make the answer true every time.
    const bool wasEmpty = !IsClipboardFormatAvailable(CF_TEXT);
    EmptyClipboard();
    // One zeroed byte is an empty string, yet the format now counts as present. The clipboard owns
    // the memory from here on.
    SetClipboardData(CF_TEXT, GlobalAlloc(GHND, 1));
    CloseClipboard();
    return wasEmpty;
}

}  // namespace

int main(int count, char** arguments) {
    const std::string_view task = count > 1 ? arguments[1] : "";
    if (task == "window") return showWindow();
    if (task == "ask") return MessageBoxA(nullptr, "Shall we\ngo on?", "A question", MB_YESNO);
    if (task == "clipboard") {
        std::puts(fillClipboard() ? "was empty" : "was full");
        std::fflush(stdout);
        Sleep(INFINITE);
    }
    for (int i = 1; i < count; ++i) std::printf("[%s]\n", arguments[i]);
    // The raw command line goes to the error stream, apart from the parsed arguments on standard
    // output.
    std::fputs(GetCommandLineA(), stderr);
    return -1;
}
