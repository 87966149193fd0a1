// The least that a Windows program can do: it opens a window, and then, as its arguments say, ends ("open"),
// transfers a bitmap over and over ("update <depth>"), or idles under a periodic timer ("idle").
#include <windows.h>

#include <mmsystem.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/win32/workload.h"

namespace gorvel::bench {
namespace {

HWND openWindow() {
    WNDCLASSA windowClass{};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "Bare";
    RegisterClassA(&windowClass);
    RECT outer{0, 0, ScreenWidth, ScreenHeight};
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
    return CreateWindowA("Bare", "Bare", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, outer.right - outer.left,
                         outer.bottom - outer.top, nullptr, nullptr, nullptr, nullptr);
}

// Answers the milliseconds taken.
int update(HWND window, WORD depth) {
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } bitmap{{sizeof bitmap.header, ScreenWidth, -ScreenHeight, 1, depth, BI_RGB, 0, 0, 0, 0, 0}, {}};
    const std::vector<uint32_t> bits(ScreenWidth * ScreenHeight, 0x12345678);
    const HDC context = GetDC(window);
    const DWORD start = timeGetTime();
    for (int i = 0; i < UpdateCount; ++i) {
        SetDIBitsToDevice(context, 0, 0, ScreenWidth, ScreenHeight, 0, 0, 0, ScreenHeight, bits.data(),
                          reinterpret_cast<const BITMAPINFO*>(&bitmap), DIB_RGB_COLORS);
    }
    return static_cast<int>(timeGetTime() - start);
}

void CALLBACK tick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}

[[noreturn]] void idle() {
    timeBeginPeriod(1);
    timeSetEvent(1, 0, tick, 0, TIME_PERIODIC);
    for (;;) {
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, IdleWaitMilliseconds, QS_ALLINPUT) == WAIT_TIMEOUT)
            continue;
        for (MSG message; PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&message);
    }
}

}  // namespace
}  // namespace gorvel::bench

int main(int, char** arguments) {
    using namespace gorvel::bench;
    const HWND window = openWindow();
    const std::string task = arguments[1];
    if (task == "idle") idle();
    if (task == "update") std::printf("%d\n", update(window, static_cast<WORD>(std::stoi(arguments[2]))));
}
