// Plays a browser: starts the command that it is given inside a window of its own, and prints each request
// that comes. The URL says how it answers. It ends with the status of the program.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gorvel/win32/resource.h"

namespace gorvel::test {
namespace {

HWND page;
PROCESS_INFORMATION program;
host::Handle requests;
host::Handle answers;

UINT messageNamed(const std::string& name) { return RegisterWindowMessageA(("Gorvel" + name).c_str()); }

void tell(const std::string& name, WPARAM wParam = 0, LPARAM lParam = 0) {
    PostThreadMessageA(program.dwThreadId, messageNamed(name), wParam, lParam);
}

void readFully(void* buffer, DWORD size) {
    for (DWORD done = 0, read = 0; done < size; done += read)
        if (!ReadFile(requests.get(), static_cast<char*>(buffer) + done, size - done, &read, nullptr))
            std::abort();
}

std::string readField() {
    int32_t size = 0;
    readFully(&size, sizeof size);
    std::string field(size, 0);
    readFully(field.data(), size);
    return field;
}

void answer(WPARAM id, LPARAM state, int32_t claimedSize, const std::string& data) {
    tell("ReceiveData", id, state);
    DWORD written = 0;
    WriteFile(answers.get(), &claimedSize, sizeof claimedSize, &written, nullptr);
    if (!data.empty()) WriteFile(answers.get(), data.data(), DWORD(data.size()), &written, nullptr);
}

void answer(WPARAM id, LPARAM state, const std::string& data) {
    answer(id, state, int32_t(data.size()), data);
}

void printChildSize() {
    RECT area{};
    GetClientRect(GetWindow(page, GW_CHILD), &area);
    std::printf("browser: child is %ldx%ld\n", area.right, area.bottom);
}

void serve(WPARAM id, bool isPost) {
    const std::string url = readField();
    const std::string target = readField();
    const std::string data = isPost ? std::to_string(readField().size()) + " bytes" : "no data";
    if (url == "wait") return;
    std::printf("browser: request %d for [%s] in [%s] with %s\n", int(id), url.c_str(), target.c_str(),
                data.c_str());

    if (url == "quit") return tell("QuitSession");
    if (url == "close") return void(DestroyWindow(page));
    if (url == "refuse") return answer(id, 0, "discarded");
    if (url == "pending") return answer(id, -1, "so far");
    if (url == "negative") return answer(id, 1, -5, "");
    if (url == "unfinished") return answer(id, 1, INT32_MAX, "abc");
    if (url == "large") return answer(id, 1, std::string(100'000, 'x'));
    if (url == "resize") tell("SetBrowserWindowSize", 123, 45);
    if (url == "invalidate") tell("InvalidateRect");
    if (url == "measure") printChildSize();
    if (url == "strays") {
        for (const int stray : {-1, 127, 128}) answer(stray, 1, "for nobody");
    }
    answer(id, 1, url);
}

HANDLE duplicate(HANDLE from, HANDLE handle, HANDLE to) {
    HANDLE copy = nullptr;
    DuplicateHandle(from, handle, to, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
    return copy;
}

void handOverPipe() {
    host::Handle writeEnd;
    CreatePipe(requests.put(), writeEnd.put(), nullptr, 4096);
    tell("BrowserPipe", 0, LPARAM(duplicate(GetCurrentProcess(), writeEnd.get(), program.hProcess)));
}

LRESULT CALLBACK pageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PARENTNOTIFY && LOWORD(wParam) == WM_CREATE && !requests) handOverPipe();
    if (message == messageNamed("ClientPipe")) {
        std::printf("browser: connected to process %d\n", int(wParam));
        answers.reset(duplicate(program.hProcess, HANDLE(lParam), GetCurrentProcess()));
    }
    if (message == messageNamed("RequestData")) serve(wParam, false);
    if (message == messageNamed("PostData")) serve(wParam, true);
    std::fflush(stdout);
    return DefWindowProcA(window, message, wParam, lParam);
}

void openPage() {
    WNDCLASSA pageClass{};
    pageClass.lpfnWndProc = pageProcedure;
    pageClass.lpszClassName = "Page";
    RegisterClassA(&pageClass);
    page = CreateWindowA("Page", "Page", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                         nullptr);
}

}  // namespace
}  // namespace gorvel::test

int main(int, char** arguments) {
    using namespace gorvel::test;
    openPage();
    std::string line =
        std::string{arguments[1]} + " -browserWindow: " + std::to_string(intptr_t(page)) + " " + arguments[2];
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = GetStdHandle(STD_ERROR_HANDLE);  // keeps the two programs' lines apart
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &program))
        return EXIT_FAILURE;

    while (MsgWaitForMultipleObjects(1, &program.hProcess, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0)
        for (MSG message; PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&message);
    DWORD status = 0;
    GetExitCodeProcess(program.hProcess, &status);
    return int(status);
}
