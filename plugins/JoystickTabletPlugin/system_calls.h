// The system functions that a test replaces, because no machine it runs on has a joystick.
#pragma once

#include <windows.h>

#include <mmsystem.h>

namespace gorvel::joystick {

struct SystemCalls {
    decltype(&joyGetNumDevs) countDevices = joyGetNumDevs;
    decltype(&joyGetDevCapsA) getCapabilities = joyGetDevCapsA;
    decltype(&joyGetPos) getPosition = joyGetPos;
    decltype(&joyGetPosEx) getExtendedPosition = joyGetPosEx;
};

inline SystemCalls systemCalls;

}  // namespace gorvel::joystick
