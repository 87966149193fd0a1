// Receiving MIDI messages.
#include "input_port.h"

#include <climits>

#include "system_calls.h"

namespace gorvel::midi {

// Opens an input device and takes its messages in a callback, which either notes a controller
// value in the cache or queues the message and wakes the signaller. The driver holds a plain
// pointer to the port, so the port must stay in place, and its device must be closed before its
// members are destroyed, as happens here. A port that never opened has no device to close.
InputPort::~InputPort() {
    if (!device_) return;
    systemCalls.inStop(device_);
    systemCalls.inReset(device_);
    systemCalls.inClose(device_);
}

MMRESULT InputPort::open(UINT device) {
    HMIDIIN handle = nullptr;
    const MMRESULT result =
        systemCalls.inOpen(&handle, device, reinterpret_cast<DWORD_PTR>(midiInputCallback),
                           reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
    if (result != MMSYSERR_NOERROR) return result;
    // Kept even if starting fails, so that the destructor closes the device.
    device_ = handle;
    return systemCalls.inStart(device_);
}

void InputPort::flush() {
    // The device is stopped while the queue is emptied and then started again.
    systemCalls.inStop(device_);
    systemCalls.inReset(device_);
    queue_.clear();
    systemCalls.inStart(device_);
}

void CALLBACK InputPort::midiInputCallback(HMIDIIN, UINT event, DWORD_PTR instance, DWORD_PTR message,
                                           DWORD_PTR stamp) {
    if (event != MIM_DATA) return;
    auto& port = *reinterpret_cast<InputPort*>(instance);
    const auto word = static_cast<uint32_t>(message);
    if (port.cachesControllers_ && port.cache(word)) return;

    port.queue_.add(word, static_cast<uint32_t>(stamp));
    if (port.semaphore_ != 0 && messageLength(static_cast<uint8_t>(word)) != 0) port.signaller_.wake();
}

bool InputPort::cache(uint32_t message) {
    constexpr uint32_t DataMask = (1 << DataBits) - 1;
    const auto status = static_cast<uint8_t>(message);
    const size_t channel = status % ChannelCount;
    const auto first = static_cast<uint8_t>(message >> CHAR_BIT & DataMask);
    const auto second = static_cast<uint8_t>(message >> 2 * CHAR_BIT & DataMask);
    switch (kindOf(status)) {
    case Kind::KeyPressure: cache_.pressures[first] = second; return true;
    case Kind::ControlChange: cache_.controllers[first] = second; return true;
    case Kind::ChannelPressure: cache_.pressures[channel] = first; return true;
    // The low seven bits come first: 0xE0, 0x00, 0x40 gives 0x40 << 7 | 0 = 8192, the centre.
    case Kind::PitchBend: cache_.pitchBends[channel] = second << DataBits | first; return true;
    default: return false;
    }
}

}  // namespace gorvel::midi
