// JoystickTabletPlugin, with one joystick plugged in and one unplugged.
#include <gmock/gmock.h>

#include "plugins/JoystickTabletPlugin/system_calls.h"
#include "tests/support/module_test.h"
#include "tests/support/windows_aids.h"

namespace gorvel::test {
namespace {

// These stand outside the fixture because the replacements below must convert to plain function
// pointers and so cannot capture anything.
JOYCAPSA device;
JOYINFO reading;
MMRESULT secondAnswer;

struct Joysticks : ModuleTest {
    Joysticks() : ModuleTest("JoystickTabletPlugin") {
        device = {};
        secondAnswer = JOYERR_UNPLUGGED;
        // Replaces the system's joystick functions. Device 0 works and device 1 answers whatever
        // secondAnswer holds; the primitives count from 1, so these are joysticks 1 and 2.
        joystick::systemCalls = {
            .countDevices = []() WINAPI { return 2U; },
            .getCapabilities = [](UINT_PTR id, JOYCAPSA* answer, UINT) WINAPI -> MMRESULT {
                if (id == 0) *answer = device;
                return id == 0 ? JOYERR_NOERROR : secondAnswer;
            },
            .getPosition = [](UINT id, JOYINFO* answer) WINAPI -> MMRESULT {
                *answer = reading;
                return id == 1 ? secondAnswer : JOYERR_NOERROR;
            },
            .getExtendedPosition = [](UINT id, JOYINFOEX* answer) WINAPI -> MMRESULT {
                // The structure is 13 fields of 4 bytes. A caller has to fill in its size and ask
                // for all values, or it gets an error instead of a reading.
                if (answer->dwSize != 52 || answer->dwFlags != JOY_RETURNALL) return MMSYSERR_INVALPARAM;
                *answer = {52, 0, 1, 2, 3, 4, 5, 6, 0xAB, 0, 9000, 0, 0};
                return id == 1 ? secondAnswer : JOYERR_NOERROR;
            }};
    }

    // Passes 7 as the receiver and expects it back, which is how a primitive without a result of
    // its own shows success.
    static std::string printedByCall(const char* name, const auto&... arguments) {
        return printedBy([&] { EXPECT_EQ(callIn("", name, 7, arguments...), 7); });
    }
};
GORVEL_RUN_BOTH_WAYS(Joysticks);

TEST_P(Joysticks, EachAxisIsScaledIntoItsOwnElevenBits) {
    // An offset within the limits is scaled to 0..2047 and rounded down: 50 of 200 gives 50 * 2047
    // / 200 = 511. Positions outside stop at the ends. Equal limits leave no range to divide by,
    // and the offset 3 comes out as it is. The last case has a product that needs more than 32
    // bits.
    const struct {
        UINT least, most, position;
        int scaled;
    } cases[] = {{0, 65535, 0, 0},     {0, 65535, 32767, 1023}, {0, 65535, 65535, 2047},
                 {100, 300, 150, 511}, {100, 300, 99, 0},       {100, 300, 301, 2047},
                 {500, 500, 503, 3},   {500, 500, 499, 2047},   {0, 0xFFFFFFFF, 0x80000000, 1023}};
    for (const auto& [least, most, position, scaled] : cases) {
        for (const bool isY : {false, true}) {
            device = {};
            reading = {};
            (isY ? device.wYmin : device.wXmin) = least;
            (isY ? device.wYmax : device.wXmax) = most;
            (isY ? reading.wYpos : reading.wXpos) = position;
            // The limits change with each case, and unloading makes the next call begin with a
            // freshly loaded module.
            unloadModule("JoystickTabletPlugin");
            // Bit 27 marks a stick that answered, X takes bits 0 to 10 and Y bits 11 to 21. The
            // other axis stays 0.
            EXPECT_EQ(call("primitiveReadJoystick", nil, 1), 1 << 27 | scaled << (isY ? 11 : 0)) << position;
        }
    }
}

TEST_P(Joysticks, OnlyFourButtonsCountAndOnlyOnAStickThatAnswers) {
    reading = {0, 0, 0, 0xF5};
    // Of 0xF5 only the low four bits, 5, are kept, and they start at bit 22.
    EXPECT_EQ(call("primitiveReadJoystick", nil, 1), 1 << 27 | 5 << 22);
    // A missing or unplugged stick reads as 0 and is not a failure, unlike an argument that is no
    // number.
    for (const int number : {-1, 0, 2, 3}) EXPECT_EQ(call("primitiveReadJoystick", nil, number), 0);
    EXPECT_EQ(call("primitiveReadJoystick", nil, nil), failure);
    EXPECT_EQ(call("primitiveGetTabletParameters", nil, 1), failure);
    EXPECT_EQ(call("primitiveReadTablet", nil, 1), failure);
}

TEST_P(Joysticks, TheProgramPrintsWhatTheyCanDo) {
    // The numbers all differ, so a line printed from the wrong field would show. The order is that
    // of the structure, where the count of buttons (7) comes well before their maximum (16).
    device = {
        0,  0,  "Stick", 1,  2, 3, 4, 5, 6, 7, 0, 0, 8, 9, 10, 11, 12, 13, JOYCAPS_HASR | JOYCAPS_HASPOV,
        14, 15, 16,      "", ""};
    loadModule("JoystickTabletPlugin");
    EXPECT_THAT(
        printedByCall("win32JoystickDebugInfo"),
        testing::StartsWith("<--- Joystick debug information --->\nJoystick 0:\n\tName: Stick\n"
                            "\tMin X: 1\n\tMax X: 2\n\tMin Y: 3\n\tMax Y: 4\n\tMin Z: 5\n\tMax Z: 6\n"
                            "\tMin R: 8\n\tMax R: 9\n\tMin U: 10\n\tMax U: 11\n\tMin V: 12\n\tMax V: 13\n"
                            "\tMaxButtons: 16\n\tNumButtons: 7\n\tMaxAxes: 14\n\tNumAxes: 15\n"
                            "\tCaps: JOYCAPS_HASR JOYCAPS_HASPOV \nJoystick 1:\n"));
    EXPECT_EQ(callIn("", "win32JoystickDebugInfo", nil, 1), failure);
}

TEST_P(Joysticks, TheProgramPrintsTheirReadingsOrWhyThereAreNone) {
    constexpr char Basic[] = "win32JoystickDebugPrintRawValues";
    constexpr char Extended[] = "win32JoystickDebugPrintAlternativeValues";
    reading = {10, 20, 30, 0x1F};
    EXPECT_EQ(printedByCall(Basic, 1),
              "Raw joystick values (1):\n\tX: 10\n\tY: 20\n\tZ: 30\n\tButtons: 1f\n");
    EXPECT_EQ(printedByCall(Extended, 1),
              "Alternative joystick values (1):\n\tX: 1\n\tY: 2\n\tZ: 3\n\tR: 4\n"
              "\tU: 5\n\tV: 6\n\tButtons: ab\n\tPOV: 9000\n");

    const std::pair<MMRESULT, std::string> reasons[] = {{2, "bad device id"},
                                                        {6, "no driver present"},
                                                        {11, "invalid param in joyGetPos()"},
                                                        {167, "joystick unplugged"},
                                                        {165, "unknown error: 165"}};
    for (const auto& [code, reason] : reasons) {
        // Changed while the module is in use, so each reading has to ask the system anew. The call
        // still succeeds and prints the reason; only a number without a device, such as 0 or 3,
        // makes it fail.
        secondAnswer = code;
        for (const char* name : {Basic, Extended})
            EXPECT_THAT(printedByCall(name, 2), testing::EndsWith("values (2):\n\t<" + reason + ">\n\n"));
    }
    for (const int number : {0, 3}) EXPECT_EQ(callIn("", Basic, nil, number), failure);
}

}  // namespace
}  // namespace gorvel::test
