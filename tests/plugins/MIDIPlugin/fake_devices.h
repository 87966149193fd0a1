// MIDI devices and a clock, put in the place of the system's for as long as this object exists. One output
// and one input can be open at a time. They complain of whatever a real device would not stand.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "gorvel/win32/threads.h"
#include "plugins/MIDIPlugin/system_calls.h"

namespace gorvel::test {

using Bytes = std::vector<uint8_t>;

struct FakeMidiDevices {
    FakeMidiDevices();
    ~FakeMidiDevices();

    // Has a message arrive, as a driver does on its own thread. Nothing happens unless the input is started.
    void receive(uint32_t message, uint32_t stamp = 0);
    // Short messages are given as the three bytes of their word. Waits until there are that many.
    std::vector<Bytes> sent(size_t leastCount = 0);
    std::string takeCalls();

    UINT outputCount = 2;
    UINT inputCount = 1;
    MMRESULT openResult = MMSYSERR_NOERROR;
    // It stands still until the test moves it.
    std::atomic<DWORD> clock = 1000;
    // While this is clear, a short message does not get through, nor does its sender go on.
    host::Event outputReady{host::Event::Reset::Manual};
    std::atomic<int> sendersWaiting = 0;

    std::vector<MIDIHDR*> preparedHeaders;

    host::Lock lock;
    std::string calls;
    std::vector<Bytes> messages;
    bool isOutputOpen = false;
    bool isInputOpen = false;
    bool isInputStarted = false;
    void(CALLBACK* callback)(HMIDIIN, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) = nullptr;
    DWORD_PTR instance = 0;
};

}  // namespace gorvel::test
