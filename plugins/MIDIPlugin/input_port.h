// An open MIDI input device, whose driver calls back on a thread of its own.
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "gorvel/win32/worker.h"
#include "input_queue.h"
#include "message.h"

namespace gorvel::midi {

class InputPort {
public:
    // The callback may call next to nothing, so it wakes `signaller` to tell the image. While
    // `cachesControllers` is set, controller messages are noted in place of being queued.
    InputPort(int32_t semaphore, const host::Worker& signaller, const std::atomic<bool>& cachesControllers)
        : semaphore_(semaphore), signaller_(signaller), cachesControllers_(cachesControllers) {}
    ~InputPort();

    // Opens the device and starts it.
    MMRESULT open(UINT device);
    void flush();

    int32_t semaphore() const { return semaphore_; }
    InputQueue& queue() { return queue_; }

private:
    // The latest values. No primitive reads them.
    struct ControllerCache {
        std::array<uint8_t, 1 << DataBits> controllers;
        std::array<uint8_t, 1 << DataBits> pressures;  // by key, or by channel
        std::array<uint16_t, ChannelCount> pitchBends;
    };

    static void CALLBACK midiInputCallback(HMIDIIN, UINT event, DWORD_PTR instance, DWORD_PTR message,
                                           DWORD_PTR stamp);
    // Answers whether the message is of a kind that is cached.
    bool cache(uint32_t message);

    const int32_t semaphore_;
    const host::Worker& signaller_;
    const std::atomic<bool>& cachesControllers_;
    HMIDIIN device_ = nullptr;
    InputQueue queue_;
    ControllerCache cache_{};
};

}  // namespace gorvel::midi
