// How messages become events, or polled state.
#include <array>
#include <vector>

#include "core/interpreter/interrupts.h"
#include "tests/win32/window_fixture.h"
#include "win32/key_table.h"

namespace gorvel::host {
namespace {

using Keys = std::vector<int>;
// Events without their time stamps and unused words.
using Events = std::vector<std::array<int32_t, 5>>;

// Sends window messages to the main window and compares what arrives in two stores: the event
// queue, and the key buffer and mouse state that polling reads. ioEnableEventMode picks the store,
// with index 0 for polling. hold replaces the thread's whole keyboard state, so a key that it is
// not given counts as up; it has to run before the message whose modifiers it sets. takeEvents and
// takeKeys empty their stores, so one table row leaves nothing behind for the next.
void hold(const Keys& keys) {
    BYTE state[256] = {};
    for (const int key : keys) state[key] = 0x80;
    SetKeyboardState(state);
}

// Word 0 is the type, and 0 there means that the queue is empty. The time stamp in word 1 is
// dropped because no test could predict it, so index 1 of a result is word 2 of the event.
Events takeEvents() {
    Events events;
    for (;;) {
        QueuedEvent event{};
        ioDequeueEvent(event);
        if (event[0] == 0) return events;
        events.push_back({event[0], event[2], event[3], event[4], event[5]});
    }
}

Keys takeKeys() {
    Keys keys;
    for (int key; (key = ioTakeKey()) != -1;) keys.push_back(key);
    return keys;
}

class Input : public MainWindow {
protected:
    // The keyboard state and the event mode would outlast the test, so the next one would start
    // with keys down or in the wrong mode.
    ~Input() override {
        hold({});
        ioEnableEventMode(0);
    }
};

// The turn is a signed number in the high word. The low word has the button and key flags, none
// here.
constexpr WPARAM WheelAway = MAKEWPARAM(0, WHEEL_DELTA);
constexpr WPARAM WheelTowards = MAKEWPARAM(0, -WHEEL_DELTA);

TEST_F(Input, AKeyMessageGivesItsEventsOrItsBufferedKeys) {
    // An event's third number is 1 for down, 2 for up and 0 for a character; the fourth holds the
    // modifiers. A polled key has its modifiers from bit 8 up: Shift and Left give 1 in the event
    // and 0x100 + 28 in the buffer. Return already gives its 13 on WM_KEYDOWN, so the WM_CHAR for
    // '\r' must add nothing, or the key would count twice.
    const struct {
        Keys held;
        UINT message;
        WPARAM key;
        Events events;
        Keys polled;
    } cases[] = {
        {{}, WM_KEYDOWN, 'A', {{2, 'A', 1, 0, 0}}, {}},
        {{}, WM_KEYDOWN, VK_RETURN, {{2, 13, 1, 0, 0}, {2, 13, 0, 0, 0}}, {13}},
        {{}, WM_CHAR, '\r', {}, {}},
        {{VK_SHIFT}, WM_KEYDOWN, VK_LEFT, {{2, 28, 1, 1, 0}, {2, 28, 0, 1, 0}}, {0x100 + 28}},
        {{}, WM_KEYUP, VK_LEFT, {{2, VK_LEFT, 2, 0, 0}}, {}},
        {{}, WM_CHAR, 233, {{2, 142, 0, 0, 0}}, {142}},
        {{}, WM_KEYDOWN, 256 + VK_LEFT, {}, {}},
        {{VK_CONTROL}, WM_CHAR, 1, {{2, 1, 0, 2, 0}}, {0x201}},
        {{VK_MENU}, WM_SYSCHAR, 'x', {{2, 'x', 0, 8, 0}}, {0x800 + 'x'}},
        {{VK_MENU, VK_CONTROL}, WM_CHAR, '@', {{2, '@', 0, 0, 0}}, {0x400 + '@'}},
        {{}, WM_DEADCHAR, '^', {}, {}},
        {{}, WM_MOUSEWHEEL, WheelAway, {{2, 30, 0, 2, 0}}, {0x800 + 30}},
        {{}, RegisterWindowMessageA("MSWHEEL_ROLLMSG"), WheelTowards, {{2, 31, 0, 2, 0}}, {0x800 + 31}},
    };
    for (const auto& [held, message, key, events, polled] : cases) {
        // The same message goes out once in each mode. Events queued in the first pass must
        // survive the switch to polling, as both stores are read after the loop.
        for (const int semaphoreIndex : {1, 0}) {
            ioEnableEventMode(semaphoreIndex);
            hold(held);
            send(message, key);
        }
        EXPECT_EQ(takeEvents(), events) << message << " " << key;
        EXPECT_EQ(takeKeys(), polled) << message << " " << key;
    }
}

TEST_F(Input, ButtonsAreMappedByPreferenceAndByModifier) {
    // Modifiers sit three bits up in the polled state: Control and Shift are 3 in the event and 24
    // in the state. With Control and Alt the modes differ: the event has button 4 and modifiers
    // 10, the state 32 + 2.
    const struct {
        int* preference;
        Keys held;
        WPARAM flags;
        int32_t eventButtons;
        int32_t eventModifiers;
        int32_t buttonState;
    } cases[] = {
        {nullptr, {}, MK_MBUTTON, 1, 0, 1},
        {nullptr, {}, MK_LBUTTON | MK_RBUTTON, 6, 0, 6},
        {&preferences.hasThreeButtonMouse, {}, MK_MBUTTON, 2, 0, 2},
        {&preferences.hasThreeButtonMouse, {}, MK_RBUTTON, 1, 0, 1},
        {&preferences.hasOneButtonMouse, {}, MK_MBUTTON | MK_RBUTTON, 4, 0, 4},
        {nullptr, {VK_MENU}, MK_LBUTTON, 1, 8, 64 + 1},
        {nullptr, {VK_CONTROL, VK_SHIFT}, MK_LBUTTON | MK_CONTROL | MK_SHIFT, 2, 3, 24 + 2},
        {nullptr, {VK_CONTROL, VK_MENU}, MK_LBUTTON | MK_CONTROL, 4, 10, 32 + 2},
    };
    for (const auto& [preference, held, flags, eventButtons, eventModifiers, buttonState] : cases) {
        if (preference) *preference = 1;
        for (const int semaphoreIndex : {1, 0}) {
            ioEnableEventMode(semaphoreIndex);
            hold(held);
            // The buttons come from the flags, not from the message, which is the same for each
            // row.
            send(WM_MBUTTONUP, flags, MAKELPARAM(-3, 7));
        }
        EXPECT_EQ(takeEvents(), (Events{{1, -3, 7, eventButtons, eventModifiers}})) << flags;
        EXPECT_EQ(ioMouseButtonState(), buttonState) << flags;
        // x fills the high half and y the low half, 16 bits each, so -3 becomes 0xFFFD.
        EXPECT_EQ(ioMousePosition(), 0xFFFD0007);
        if (preference) *preference = 0;
    }
}

TEST_F(Input, AFullQueueOrBufferDropsItsOldest) {
    // 64 keys go in and 63 stay: 32 is lost and 33 is now the oldest. Peeking does not remove it,
    // so takeKeys still finds 63.
    for (int key = 32; key < 32 + 64; ++key) send(WM_CHAR, key);
    EXPECT_EQ(ioPeekKey(), 33);
    EXPECT_EQ(takeKeys().size(), 63U);

    ioEnableEventMode(1);
    for (int x = 0; x < 500; ++x) send(WM_MOUSEMOVE, 0, x);
    const Events events = takeEvents();
    // Stops here on a wrong count, since front and back of an empty vector are undefined.
    ASSERT_EQ(events.size(), 499U);
    EXPECT_EQ(events.front()[1], 1);
    EXPECT_EQ(events.back()[1], 499);
}

TEST_F(Input, OnlyPollingKnowsTheInterruptKeys) {
    hold({VK_MENU});
    for (const auto& [message, key] : {std::pair{WM_SYSCHAR, int{'.'}}, {WM_KEYDOWN, VK_CANCEL}}) {
        for (const int semaphoreIndex : {1, 0}) {
            ioEnableEventMode(semaphoreIndex);
            send(message, key);
            // exchange also clears the flag, so a pass cannot see the interrupt of the one before.
            EXPECT_EQ(core::interruptPending.exchange(false), semaphoreIndex == 0);
        }
    }
    EXPECT_EQ(takeEvents().size(), 2U);
    EXPECT_EQ(takeKeys(), Keys{});
}

TEST_F(Input, TheMouseOfAChildWindowIsTheMainWindows) {
    const HWND child =
        CreateWindowA("STATIC", "", WS_CHILD, 10, 20, 50, 50, stWindow, nullptr, nullptr, nullptr);
    ioEnableEventMode(1);
    // Posted and not sent: nothing here pumps messages before takeEvents, so dequeuing has to do
    // it. The child's (-1, 2) plus its place (10, 20) gives (9, 22).
    PostMessageA(child, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-1, 2));
    EXPECT_EQ(takeEvents(), (Events{{1, 9, 22, 4, 0}}));
}

TEST_F(Input, ADropIsAnEventInEitherMode) {
    hold({VK_SHIFT});
    queueDragDropEvent(DragKind::Drop, 5, 6, 3);
    // Event mode is not switched on here, yet the drop must be in the queue.
    QueuedEvent event{};
    ioDequeueEvent(event);
    EXPECT_THAT(event, testing::ElementsAre(3, testing::_, 4, 5, 6, 1, 3, 0));
}

TEST(KeyTables, UndoEachOther) {
    // Holds only if no two codes share a value in KeyTable; the reverse entry could name just one
    // of them.
    for (size_t code = 0; code < KeyTable.size(); ++code) EXPECT_EQ(ReverseKeyTable[KeyTable[code]], code);
}

}  // namespace
}  // namespace gorvel::host
