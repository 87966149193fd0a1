// The joysticks of the multimedia system. They are numbered from 1.
#pragma once

#include <cstdint>

namespace gorvel::joystick {

// The capabilities of the devices are read once, and kept.
void findJoysticks();
void forgetJoysticks();

// X in bits 0-10 and Y in bits 11-21, both scaled to 0..2047; four buttons from bit 22 on; and bit 27. For a
// joystick that does not answer, 0.
uint32_t win32JoystickReadPacked(int32_t number);

void printCapabilities();
void printBasicReading(int32_t number);
void printExtendedReading(int32_t number);

}  // namespace gorvel::joystick
