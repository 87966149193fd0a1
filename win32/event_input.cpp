// Input as a queue of events.
#include <windows.h>

#include <windowsx.h>

#include "core/host.h"
#include "gorvel/win32/clock.h"
#include "gorvel/win32/window.h"
#include "win32/input_modes.h"
#include "win32/key_table.h"

namespace gorvel::host {
namespace {

// Turns input messages and file drops into records that are fetched in order of arrival. The queue
// functions put mouse, wheel, keyboard and drop events into one shared ring, and ioDequeueEvent
// takes them out at the oldest end. Mouse and key events carry the time of their message, while a
// drop reads the clock itself.
enum EventType : int32_t { Mouse = 1, Keyboard, DragDrop };

// Slots for events. Once they are full, each further event pushes out the oldest.
constexpr size_t EventQueueSize = 500;
Ring<QueuedEvent, EventQueueSize> eventQueue;

// Alt is asked of the keyboard, since the wParam of a mouse message tells only of Shift and
// Control.
int32_t pointerModifiers(bool hasShift, bool hasControl) {
    return (hasShift ? Shift : 0) | (hasControl ? Control : 0) | (isKeyDown(VK_MENU) ? Command : 0);
}

void queueKey(DWORD time, uint8_t code, Press press, int32_t modifiers) {
    eventQueue.add({Keyboard, static_cast<int32_t>(time), code, static_cast<int32_t>(press), modifiers});
}

}  // namespace

void queueMouseEvent(const MSG& message) {
    const int32_t modifiers = pointerModifiers(message.wParam & MK_SHIFT, message.wParam & MK_CONTROL);
    int32_t buttons = buttonsOf(message.wParam);
    // A red button with Alt counts as blue and with Control as yellow, whether or not Shift is
    // held. With both Alt and Control neither test matches, and it stays red.
    if (buttons == Red && (modifiers & ~Shift) == Command) buttons = Blue;
    if (buttons == Red && (modifiers & ~Shift) == Control) buttons = Yellow;
    eventQueue.add({Mouse, static_cast<int32_t>(message.time), GET_X_LPARAM(message.lParam),
                    GET_Y_LPARAM(message.lParam), buttons, modifiers});
}

void queueWheelEvent(DWORD time, int turn) {
    // The wheel passes for Control with an arrow key, as a character without a press or release.
    queueKey(time, *specialKeyCode(turn > 0 ? VK_UP : VK_DOWN), Press::Character, Control);
}

bool queueKeyboardEvent(DWORD time, Press press, uint8_t key) {
    // Return has given its character when it went down.
    if (press == Press::Character && key == '\r') return true;

    const int32_t modifiers = keyboardModifiers() & ~Option;
    const auto special = press == Press::Down ? specialKeyCode(key) : std::nullopt;
    queueKey(time, special.value_or(KeyTable[key]), press, modifiers);
    if (special) queueKey(time, *special, Press::Character, modifiers);
    // The system turns Alt+F4 into the close command.
    return press != Press::Down || key != VK_F4;
}

void queueDragDropEvent(DragKind kind, int32_t x, int32_t y, int32_t fileCount) {
    eventQueue.add({DragDrop, millisecondTick(), static_cast<int32_t>(kind), x, y,
                    pointerModifiers(isKeyDown(VK_SHIFT), isKeyDown(VK_CONTROL)), fileCount});
}

void ioDequeueEvent(QueuedEvent& event) {
    // Messages are pumped only when nothing is queued. If that brings no event either, the
    // caller's record stays untouched.
    if (eventQueue.isEmpty()) ioProcessWindowMessages();
    if (eventQueue.isEmpty()) return;
    event = eventQueue.oldest();
    eventQueue.dropOldest();
}

}  // namespace gorvel::host
