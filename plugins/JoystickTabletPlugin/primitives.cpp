// JoystickTabletPlugin: the state of a joystick as one integer. There are no tablets on Windows.
#include "gorvel/module.h"
#include "gorvel/win32/system_modules.h"
#include "joystick.h"

namespace gorvel::joystick {
namespace {

// Gives the image the packed joystick reading, and wraps the debug printouts as primitives.
// Initialising the module reads the device list on which the packed reading and the capability
// report depend, and shutting it down empties that list. Arguments are checked before a device is
// asked.
void primitiveReadJoystick() {
    const Call call{1};
    const int32_t number = call[0].smallInteger();
    if (failed()) return;
    call.answerInteger(win32JoystickReadPacked(number));
}

// Shared by the two printouts of a reading. It accepts only joysticks 1 and 2, while
// primitiveReadJoystick() passes on any SmallInteger and lets an unknown number answer 0.
void printReading(void (*printer)(int32_t)) {
    constexpr int32_t LastNumber = 2;
    const Call call{1};
    const int32_t number = call[0].smallInteger(1, LastNumber);
    if (failed()) return;
    printer(number);
    call.answerReceiver();
}

int initialiseModule() {
    findJoysticks();
    return 1;
}

int shutdownModule() {
    forgetJoysticks();
    return 1;
}

}  // namespace

void win32JoystickDebugInfo() {
    const Call call{0};
    if (failed()) return;
    printCapabilities();
    call.answerReceiver();
}

void win32JoystickDebugPrintRawValues() { printReading(printBasicReading); }
void win32JoystickDebugPrintAlternativeValues() { printReading(printExtendedReading); }

// clang-format off
GORVEL_MODULE(JoystickTabletPlugin, "JoystickTabletPlugin 5 September 2002 (i)",
    GORVEL_ROW(initialiseModule),
    GORVEL_ROW(shutdownModule),
    GORVEL_ROW(primitiveReadJoystick),
    {"primitiveGetTabletParameters", fail},
    {"primitiveReadTablet", fail})
// clang-format on

}  // namespace gorvel::joystick
