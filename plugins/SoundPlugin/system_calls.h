// The system functions that a test replaces, to have devices that refuse, or that offer only old formats.
#pragma once

#include <windows.h>

#include <mmsystem.h>
#include <objbase.h>

#include "gorvel/win32/clock.h"

namespace gorvel::sound {

// Wave output and wave input have most of their functions in common, but for the types.
template <class Device, class Capabilities>
struct WaveCalls {
    UINT(WINAPI* countDevices)();
    MMRESULT(WINAPI* getCapabilities)(UINT_PTR, Capabilities*, UINT);
    MMRESULT(WINAPI* getErrorText)(MMRESULT, char*, UINT);
    MMRESULT(WINAPI* open)(Device*, UINT, const WAVEFORMATEX*, DWORD_PTR, DWORD_PTR, DWORD);
    MMRESULT(WINAPI* prepare)(Device, WAVEHDR*, UINT);
    MMRESULT(WINAPI* unprepare)(Device, WAVEHDR*, UINT);
    MMRESULT(WINAPI* queue)(Device, WAVEHDR*, UINT);
    MMRESULT(WINAPI* reset)(Device);
    MMRESULT(WINAPI* close)(Device);
};

struct SystemCalls {
    WaveCalls<HWAVEOUT, WAVEOUTCAPSA> waveOut{waveOutGetNumDevs, waveOutGetDevCapsA,   waveOutGetErrorTextA,
                                              waveOutOpen,       waveOutPrepareHeader, waveOutUnprepareHeader,
                                              waveOutWrite,      waveOutReset,         waveOutClose};
    WaveCalls<HWAVEIN, WAVEINCAPSA> waveIn{waveInGetNumDevs, waveInGetDevCapsA,   waveInGetErrorTextA,
                                           waveInOpen,       waveInPrepareHeader, waveInUnprepareHeader,
                                           waveInAddBuffer,  waveInReset,         waveInClose};
    decltype(&waveInStart) startWaveIn = waveInStart;
    decltype(&waveOutGetVolume) getVolume = waveOutGetVolume;
    decltype(&waveOutSetVolume) setVolume = waveOutSetVolume;
    decltype(&CoCreateInstance) createInstance = CoCreateInstance;
    decltype(&host::millisecondTick) millisecondTick = host::millisecondTick;
};

inline SystemCalls systemCalls;

}  // namespace gorvel::sound
