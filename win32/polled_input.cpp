// Input as the present state of the mouse, and a buffer of typed keys.
#include "core/host.h"
#include "core/interpreter/interrupts.h"
#include "gorvel/win32/window.h"
#include "win32/input.h"
#include "win32/input_modes.h"
#include "win32/key_table.h"
#include "win32/preferences.h"

namespace gorvel::host {
namespace {

// Where the modifiers lie in the button state, and in a typed key.
constexpr int ButtonModifierShift = 3;
constexpr int KeyModifierShift = 8;
constexpr int32_t NoKey = -1;
constexpr DWORD IdleMilliseconds = 5;
// Slots for typed keys. Once they are full, each further key pushes out the oldest.
constexpr size_t KeyBufferSize = 64;

struct PolledState {
    int32_t buttons = 0;
    int32_t modifiers = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    Ring<int32_t, KeyBufferSize> keyBuffer;
} state;

int32_t typedKey(uint8_t code) { return code | state.modifiers << KeyModifierShift; }

void raiseInterrupt() {
    core::interruptPending = true;
    core::forceInterruptCheck();
}

bool queueSpecialKey(uint8_t virtualKey) {
    const auto code = specialKeyCode(virtualKey);
    if (code) state.keyBuffer.add(typedKey(*code));
    if (virtualKey == VK_CANCEL) raiseInterrupt();
    return code || virtualKey == VK_CANCEL;
}

void queueTypedChar(uint8_t character) {
    // Return has given its character when it went down.
    if (character == '\r') return;
    const int32_t key = typedKey(KeyTable[character]);
    if (key == core::interrupts.interruptKeycode)
        raiseInterrupt();
    else
        state.keyBuffer.add(key);
}

// An image that polls the mouse in a loop would otherwise take a whole processor.
void idleThenPump() {
    const bool isThrifty =
        preferences.reducesCpuUsage || (preferences.reducesCpuInBackground && !hasFocusFlag);
    MSG waiting;
    if (isThrifty && state.buttons == 0 &&
        !PeekMessageA(&waiting, stWindow, WM_MOUSEMOVE, WM_MOUSEWHEEL, PM_NOREMOVE))
        MsgWaitForMultipleObjects(0, nullptr, FALSE, IdleMilliseconds, QS_MOUSE);
    ioProcessWindowMessages();
}

}  // namespace

void notePolledMouse(const MSG& message) {
    state.x = LOWORD(message.lParam);
    state.y = HIWORD(message.lParam);
    if (message.message == WM_MOUSEMOVE) return;

    state.buttons = buttonsOf(message.wParam);
    if (state.buttons == Red && isKeyDown(VK_CONTROL)) state.buttons = Yellow;
    if (state.buttons == Red && isKeyDown(VK_MENU)) state.buttons = Blue;
    state.modifiers = keyboardModifiers();
}

void notePolledWheel(int turn) {
    state.buttons = 0;
    state.modifiers = Command;
    queueSpecialKey(turn < 0 ? VK_DOWN : VK_UP);
}

bool notePolledKey(Press press, uint8_t key) {
    state.modifiers = keyboardModifiers();
    if (press == Press::Character) queueTypedChar(key);
    return press != Press::Down || queueSpecialKey(key);
}

int32_t ioMouseButtonState() {
    idleThenPump();
    return state.buttons | state.modifiers << ButtonModifierShift;
}

uint32_t ioMousePosition() {
    idleThenPump();
    return uint32_t{state.x} << 16 | state.y;
}

int32_t ioPeekKey() {
    ioProcessWindowMessages();
    if (state.keyBuffer.isEmpty()) return NoKey;
    const int32_t key = state.keyBuffer.oldest();
    state.modifiers = key >> KeyModifierShift;
    return key;
}

int32_t ioTakeKey() {
    const int32_t key = ioPeekKey();
    if (key != NoKey) state.keyBuffer.dropOldest();
    return key;
}

}  // namespace gorvel::host
