// Reading the joysticks, and printing what they report.
#include <algorithm>
#include <utility>
#include <vector>

#include "gorvel/win32/output.h"
#include "joystick.h"
#include "system_calls.h"

namespace gorvel::joystick {
namespace {

using host::printFormatted;

// Queries joysticks through the systemCalls table, and either packs a reading into one integer or
// prints it. findJoysticks() has to run first for the packed reading, which takes the axis ranges
// from the stored capabilities and answers 0 for a number beyond them, and for the capability
// report, which walks them. The basic and extended printouts ask the device directly and need no
// stored list. Callers count joysticks from 1 and the system from 0, so each reading subtracts
// one.
constexpr uint32_t AxisBits = 11;
// 2047, which serves both as the largest scaled value and as the mask of an 11-bit field.
constexpr uint32_t AxisMaximum = (1 << AxisBits) - 1;
constexpr uint32_t ButtonMask = JOY_BUTTON1 | JOY_BUTTON2 | JOY_BUTTON3 | JOY_BUTTON4;
// Lies above the button bits 22 to 25, so a stick that answers with both axes at 0 and no button
// pressed still differs from the 0 of a failed reading.
constexpr uint32_t AnsweredBit = 1 << 27;

// Indexed by device id; empty until findJoysticks() runs and again after forgetJoysticks().
std::vector<JOYCAPSA> capabilities;

// A stick that is badly calibrated reads outside its range, which must not spill into the next field.
uint32_t scaleAxis(int64_t reading, int64_t least, int64_t most) {
    // Equal limits would divide by zero, so the low 11 bits of the offset are used instead: a
    // reading of 3000 with both limits 0 gives 952.
    if (most == least) return static_cast<uint32_t>(reading - least) & AxisMaximum;
    // Signed 64-bit arithmetic lets a reading below the least value go negative and clamp to 0
    // instead of wrapping, and leaves room for the product. For a range of 0 to 65535, a reading
    // of 32768 gives 1023.
    return static_cast<uint32_t>(
        std::clamp<int64_t>((reading - least) * AxisMaximum / (most - least), 0, AxisMaximum));
}

void printNumber(const char* label, uint32_t value) {
    printFormatted("\t%s: %d\n", label, static_cast<int>(value));
}

void printRange(char axis, UINT least, UINT most) {
    printFormatted("\tMin %c: %d\n\tMax %c: %d\n", axis, static_cast<int>(least), axis,
                   static_cast<int>(most));
}

void printDevice(const JOYCAPSA& device) {
    // The precision stops the output at the size of the array, even if the name fills it without a
    // terminator.
    printFormatted("\tName: %.*s\n", MAXPNAMELEN, device.szPname);
    printRange('X', device.wXmin, device.wXmax);
    printRange('Y', device.wYmin, device.wYmax);
    printRange('Z', device.wZmin, device.wZmax);
    printRange('R', device.wRmin, device.wRmax);
    printRange('U', device.wUmin, device.wUmax);
    printRange('V', device.wVmin, device.wVmax);
    printNumber("MaxButtons", device.wMaxButtons);
    printNumber("NumButtons", device.wNumButtons);
    printNumber("MaxAxes", device.wMaxAxes);
    printNumber("NumAxes", device.wNumAxes);

    constexpr std::pair<UINT, const char*> Features[] = {{JOYCAPS_HASZ, "Z"},
                                                         {JOYCAPS_HASR, "R"},
                                                         {JOYCAPS_HASU, "U"},
                                                         {JOYCAPS_HASV, "V"},
                                                         {JOYCAPS_HASPOV, "POV"}};
    printFormatted("\tCaps: ");
    for (const auto& [bit, name] : Features)
        if (device.wCaps & bit) printFormatted("JOYCAPS_HAS%s ", name);
    printFormatted("\n");
}

// Prints why not, unless the query succeeded.
bool hasAnswered(MMRESULT result) {
    switch (result) {
    case JOYERR_NOERROR: return true;
    case MMSYSERR_BADDEVICEID: printFormatted("\t<bad device id>\n\n"); break;
    case MMSYSERR_NODRIVER: printFormatted("\t<no driver present>\n\n"); break;
    case MMSYSERR_INVALPARAM: printFormatted("\t<invalid param in joyGetPos()>\n\n"); break;
    case JOYERR_UNPLUGGED: printFormatted("\t<joystick unplugged>\n\n"); break;
    default: printFormatted("\t<unknown error: %d>\n\n", static_cast<int>(result));
    }
    return false;
}

}  // namespace

void findJoysticks() {
    capabilities.assign(systemCalls.countDevices(), JOYCAPSA{});
    // The result of the query is not looked at. Every id keeps its entry, so that index and device
    // id stay equal.
    for (UINT id = 0; id < capabilities.size(); ++id)
        systemCalls.getCapabilities(id, &capabilities[id], sizeof(JOYCAPSA));
}

// Assigning a new vector gives up the storage, which clear() would keep.
void forgetJoysticks() { capabilities = std::vector<JOYCAPSA>{}; }

uint32_t win32JoystickReadPacked(int32_t number) {
    // Number 0 wraps to 4294967295, so the size test below refuses it along with numbers that are
    // too large.
    const auto id = static_cast<UINT>(number - 1);
    JOYINFO reading{};
    if (id >= capabilities.size() || systemCalls.getPosition(id, &reading) != JOYERR_NOERROR) return 0;

    const JOYCAPSA& device = capabilities[id];
    // The four button flags are the lowest four bits of wButtons and move up together. Button 1
    // with Y at 3 and X at 5 gives 2^27 + 2^22 + 3 * 2048 + 5 = 138418181.
    return AnsweredBit | (reading.wButtons & ButtonMask) << 2 * AxisBits |
           scaleAxis(reading.wYpos, device.wYmin, device.wYmax) << AxisBits |
           scaleAxis(reading.wXpos, device.wXmin, device.wXmax);
}

void printCapabilities() {
    printFormatted("<--- Joystick debug information --->\n");
    for (int id = 0; id < std::ssize(capabilities); ++id) {
        printFormatted("Joystick %d:\n", id);
        printDevice(capabilities[id]);
    }
}

void printBasicReading(int32_t number) {
    printFormatted("Raw joystick values (%d):\n", number);
    JOYINFO reading{};
    if (!hasAnswered(systemCalls.getPosition(number - 1, &reading))) return;
    printNumber("X", reading.wXpos);
    printNumber("Y", reading.wYpos);
    printNumber("Z", reading.wZpos);
    printFormatted("\tButtons: %x\n", reading.wButtons);
}

void printExtendedReading(int32_t number) {
    printFormatted("Alternative joystick values (%d):\n", number);
    JOYINFOEX reading{};
    // joyGetPosEx() tells the version of the structure by its size, so this must be set before the
    // call.
    reading.dwSize = sizeof reading;
    reading.dwFlags = JOY_RETURNALL;
    if (!hasAnswered(systemCalls.getExtendedPosition(number - 1, &reading))) return;
    printNumber("X", reading.dwXpos);
    printNumber("Y", reading.dwYpos);
    printNumber("Z", reading.dwZpos);
    printNumber("R", reading.dwRpos);
    printNumber("U", reading.dwUpos);
    printNumber("V", reading.dwVpos);
    printFormatted("\tButtons: %lx\n", reading.dwButtons);
    printNumber("POV", reading.dwPOV);
}

}  // namespace gorvel::joystick
