// The system functions that a test replaces, because no machine it runs on has MIDI devices.
#pragma once

#include <windows.h>

#include <mmsystem.h>

namespace gorvel::midi {

// Each field starts as the real function, so a call through it acts like a direct one until a test
// assigns another. decltype gives it the exact type, calling convention included, so a replacement
// with a different signature does not compile.
struct SystemCalls {
    decltype(&timeGetTime) now = timeGetTime;

    decltype(&midiOutGetNumDevs) outGetNumDevs = midiOutGetNumDevs;
    // The A form is named outright, so device names are char strings even where UNICODE is
    // defined.
    decltype(&midiOutGetDevCapsA) outGetDevCaps = midiOutGetDevCapsA;
    decltype(&midiOutOpen) outOpen = midiOutOpen;
    decltype(&midiOutShortMsg) outShortMsg = midiOutShortMsg;
    decltype(&midiOutPrepareHeader) outPrepareHeader = midiOutPrepareHeader;
    decltype(&midiOutUnprepareHeader) outUnprepareHeader = midiOutUnprepareHeader;
    decltype(&midiOutLongMsg) outLongMsg = midiOutLongMsg;
    decltype(&midiOutReset) outReset = midiOutReset;
    decltype(&midiOutClose) outClose = midiOutClose;

    decltype(&midiInGetNumDevs) inGetNumDevs = midiInGetNumDevs;
    decltype(&midiInGetDevCapsA) inGetDevCaps = midiInGetDevCapsA;
    decltype(&midiInOpen) inOpen = midiInOpen;
    decltype(&midiInStart) inStart = midiInStart;
    decltype(&midiInStop) inStop = midiInStop;
    decltype(&midiInReset) inReset = midiInReset;
    decltype(&midiInClose) inClose = midiInClose;
};

// Being inline, this is one object for the whole program, and a replacement is seen by every
// source file.
inline SystemCalls systemCalls;

}  // namespace gorvel::midi
