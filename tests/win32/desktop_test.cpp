// Real keys, a real pointer and a clipboard that another program shares.
#include "tests/win32/program_fixture.h"

namespace gorvel::test {
namespace {

class Desktop : public Program {
protected:
    // xdotool takes positions on the whole display, so the window's origin is added to a point
    // given inside the window.
    void moveInto(WindowsProcess& process, int x, int y) const {
        const ScreenArea area = mainWindowOf(process).clientArea;
        display.xdotool({"mousemove", std::to_string(area.left + x), std::to_string(area.top + y)});
    }

    // Passes over the lines that come before it.
    void expectAfter(WindowsProcess& process, const Command& input, const std::string& line) const {
        // waitForLine can return a line that merely contains the text, as "mouse 30 40 12" does
        // "mouse 30 40 1", so the loop goes on until the whole line is equal.
        display.xdotool(input);
        while (process.waitForLine(line) != line) {
        }
    }

    PrivateDisplay display;
};

TEST_F(Desktop, InputArrivesAsEvents) {
    saveImage([] {
        machine().send("inputSemaphore:", 1);
        show("ready");
        const Variable event = newObject("Array", 8);
        forever([&] {
            // The same array is filled again for each event. A 0 in its first slot means that none
            // was waiting, and the image then pauses before it asks again.
            machine().send("nextEventInto:", event);
            ifTrue(
                event.at(1) == 0, [] { delay(2); },
                [&] { show(event.at(1), event.at(3), event.at(4), event.at(5), event.at(6)); });
        });
    });
    auto process = start({.display = &display});
    process.waitForLine("ready");
    moveInto(process, 30, 40);
    // For the pointer, the line gives type 1, x, y, buttons and modifiers.
    process.waitForLine("1 30 40 0 0");
    expectAfter(process, {"click", "1"}, "1 30 40 4 0");
    expectAfter(process, {"click", "3"}, "1 30 40 2 0");
    // Control turns the first button, otherwise 4, into 2, the value of the third button, and
    // appears as modifier 2 as well.
    expectAfter(process, {"keydown", "ctrl", "click", "1", "keyup", "ctrl"}, "1 30 40 2 2");
    // X reports a turn of the wheel as button 4. It arrives as a key event, type 2, with character
    // 30 and modifier 2. In key events the modifiers come one place earlier than in pointer
    // events.
    expectAfter(process, {"click", "4"}, "2 30 0 2 0");
    expectAfter(process, {"key", "shift+a"}, "2 65 0 1 0");
    expectAfter(process, {"key", "Left"}, "2 28 0 0 0");
    expectAfter(process, {"key", "alt+period"}, "2 46 0 8 0");
}

TEST_F(Desktop, InputCanBePolledAndTheInterruptKeyStopsABusyImage) {
    saveImage([] {
        const Variable interrupt = newSemaphore();
        machine().send("interruptSemaphore:", interrupt);
        // The waiting process has a higher priority than the main one, so once signalled it can
        // run although the busy loop below never waits.
        block([&] {
            interrupt.send("wait");
            show("interrupted");
            quit();
        }).send("forkAt:", MainPriority + 1);

        show("ready");
        Variable key;
        Variable last;
        whileTrue(key != int{'b'}, [&] {
            const Variable point = machine().send("mousePoint");
            const Variable buttons = machine().send("mouseButtons");
            // Position and buttons are packed into one number, so that a single comparison finds
            // any change: 30, 40 and 12 give (30 * 1000 + 40) * 256 + 12 = 7690252. This stays
            // unambiguous while y is below 1000 and the buttons below 256.
            const Variable state = (point.send("x") * 1000 + point.send("y")) * 256 + buttons;
            ifTrue(state != last, [&] { show("mouse", point, buttons); });
            last = state;
            // nextKey gives nil when no key is waiting, so the loop polls without blocking and
            // goes on watching the pointer.
            key = machine().send("nextKey");
            ifTrue(!key.isNil(), [&] { show("key", key); });
        });
        forever([] { machine().send("yourself"); });
    });
    auto process = start({.display = &display});
    process.waitForLine("ready");
    moveInto(process, 30, 40);
    process.waitForLine("mouse 30 40 0");
    expectAfter(process, {"mousedown", "2"}, "mouse 30 40 1");
    // When polled, the modifiers sit above the three button bits: button 4 plus shift, 1 * 8,
    // makes 12. For keys they sit above the character's eight bits, so shift+a below is 256 + 65 =
    // 321.
    expectAfter(process, {"mouseup", "2", "keydown", "shift", "mousedown", "1"}, "mouse 30 40 12");
    expectAfter(process, {"mouseup", "1", "keyup", "shift", "key", "shift+a"},
                "key " + std::to_string(256 + 'A'));
    expectAfter(process, {"key", "Return"}, "key 13");
    // This key ends the polling loop, so the interrupt key that follows meets an image that no
    // longer asks for input.
    expectAfter(process, {"key", "b"}, "key 98");
    expectAfter(process, {"key", "alt+period"}, "interrupted");
    EXPECT_EQ(process.wait(), 0);
}

TEST_F(Desktop, TheClipboardWorksBothWaysWithAnotherProgram) {
    saveImage([] {
        show("at first:", machine().send("clipboardText").size());
        // The text has a bare CR, a CR LF and the Mac Roman é, 0x8E. The other program must see
        // every line end as 13 10, with the existing pair not doubled, and é as 233.
        machine().send("clipboardText:", "a\rb\r\n\x8E\r");
        // The image waits here while the other program reads the clipboard and puts its own text
        // there.
        awaitStep();
        show(machine().send("clipboardText"));
    });
    auto process = start({.display = &display});
    EXPECT_EQ(process.waitForLine(), "at first: 0");
    process.waitForLine("waiting");
    EXPECT_EQ(runPeer({"exchangeClipboard"}, &display).output, "97 13 10 98 13 10 233 13 10 ");
    step(process);
    // On the way back é becomes 142 again and a line end is a single 13, while the 10 in the
    // middle stays as it is.
    EXPECT_EQ(process.waitForLine(), "one<13>caf<142><10>three<13>");
}

}  // namespace
}  // namespace gorvel::test
