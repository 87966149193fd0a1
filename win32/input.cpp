#include "win32/input.h"

#include "core/host.h"
#include "win32/input_modes.h"
#include "win32/key_table.h"
#include "win32/preferences.h"

namespace gorvel::host {
namespace {

// Only its being non-zero matters: the image asks for its events, and the semaphore is never signalled.
int32_t inputSemaphoreIndex = 0;

bool isEventMode() { return inputSemaphoreIndex != 0; }

Press pressOf(UINT message) {
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) return Press::Down;
    if (message == WM_KEYUP || message == WM_SYSKEYUP) return Press::Up;
    return Press::Character;
}

}  // namespace

bool ioEnableEventMode(int32_t semaphoreIndex) {
    inputSemaphoreIndex = semaphoreIndex;
    return true;
}

int32_t buttonsOf(WPARAM mouseFlags) {
    const bool isExchanged = preferences.hasThreeButtonMouse;
    int32_t buttons = 0;
    if (mouseFlags & MK_LBUTTON) buttons |= Red;
    if (mouseFlags & MK_MBUTTON) buttons |= isExchanged ? Yellow : Blue;
    if (mouseFlags & MK_RBUTTON) buttons |= isExchanged ? Blue : Yellow;
    return preferences.hasOneButtonMouse && buttons != 0 ? Red : buttons;
}

int32_t keyboardModifiers() {
    const int32_t shift = isKeyDown(VK_SHIFT) ? Shift : 0;
    if (isKeyDown(VK_MENU)) return shift | (isKeyDown(VK_CONTROL) ? Option : Command);
    return shift | (isKeyDown(VK_CONTROL) ? Control : 0);
}

std::optional<uint8_t> specialKeyCode(uint8_t virtualKey) {
    switch (virtualKey) {
    case VK_HOME: return 1;
    case VK_END: return 4;
    case VK_INSERT: return 5;
    case VK_PRIOR: return 11;
    case VK_NEXT: return 12;
    case VK_RETURN: return 13;
    case VK_LEFT: return 28;
    case VK_RIGHT: return 29;
    case VK_UP: return 30;
    case VK_DOWN: return 31;
    case VK_DELETE: return 127;
    default: return std::nullopt;
    }
}

void recordMouse(const MSG& message) {
    if (isEventMode())
        queueMouseEvent(message);
    else
        notePolledMouse(message);
}

void recordWheel(const MSG& message) {
    const int turn = GET_WHEEL_DELTA_WPARAM(message.wParam);
    if (isEventMode())
        queueWheelEvent(message.time, turn);
    else
        notePolledWheel(turn);
}

bool recordKey(const MSG& message) {
    if (message.wParam >= KeyTable.size()) return true;
    const auto key = static_cast<uint8_t>(message.wParam);
    const Press press = pressOf(message.message);
    const bool isHandled =
        isEventMode() ? queueKeyboardEvent(message.time, press, key) : notePolledKey(press, key);
    if (press != Press::Down || key != VK_F2) return isHandled;
    showPreferenceMenu();
    return true;
}

}  // namespace gorvel::host
