// What wave output and wave input have in common: finding a device that takes a format, and lending it
// buffers.
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "pcm.h"
#include "system_calls.h"

namespace gorvel::sound {

// DirectSound describes formats in the same way.
WAVEFORMATEX waveFormatOf(const PcmFormat& format);

// The nearest of the three rates that a device's capabilities can tell of.
uint32_t nearestStandardRate(uint32_t rate);

constexpr size_t WaveBufferCount = 4;

template <class Device, class Capabilities>
class WaveDevice {
public:
    using Callback = void(CALLBACK*)(Device, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR);

    WaveDevice(const WaveCalls<Device, Capabilities>& calls, Callback callback, void* instance)
        : calls_(calls), callback_(callback), instance_(instance) {}
    WaveDevice(const WaveDevice&) = delete;
    WaveDevice& operator=(const WaveDevice&) = delete;
    ~WaveDevice() { close(); }

    explicit operator bool() const { return handle_ != nullptr; }
    Device get() const { return handle_; }
    const PcmFormat& format() const { return format_; }

    // Asks the mapper for the format, and else looks for a device that offers it at `searchRate`. Both settle
    // for 8-bit samples where they must.
    bool open(PcmFormat format, uint32_t searchRate);
    // Takes back every buffer first.
    void close();

    // The buffer belongs to the device until its header has the done flag.
    bool queue(WAVEHDR& header);
    // For a header that the device has finished with, before it is changed.
    void unprepare(WAVEHDR& header);

    std::array<WAVEHDR, WaveBufferCount> headers{};

private:
    MMRESULT openDevice(UINT number, const PcmFormat& format);
    bool offers(UINT number, const PcmFormat& format) const;
    bool openFirstThatOffers(PcmFormat format);

    const WaveCalls<Device, Capabilities>& calls_;
    Callback callback_;
    void* instance_;
    Device handle_ = nullptr;
    PcmFormat format_;
};

using WaveOutputDevice = WaveDevice<HWAVEOUT, WAVEOUTCAPSA>;
using WaveInputDevice = WaveDevice<HWAVEIN, WAVEINCAPSA>;

}  // namespace gorvel::sound
