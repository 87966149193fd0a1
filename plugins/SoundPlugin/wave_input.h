// Recording through the wave API: a ring of four buffers, which the device fills and the image drains.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>

#include "wave_device.h"

namespace gorvel::sound {

class WaveInput {
public:
    // Only while it is stopped. After a failure, no device is open.
    void waveStartRecording(const PcmFormat& format, int32_t semaphore);
    void stop() { device_.close(); }

    uint32_t rate() const { return device_ ? device_.format().rate : 0; }
    // Answers the samples copied.
    std::optional<size_t> waveRecordSamples(std::span<Sample> buffer, size_t frameOffset);

private:
    static constexpr size_t BufferSize = 4096;

    static void CALLBACK waveDeviceCallback(HWAVEIN, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR);
    bool queueAllBuffers();

    std::array<std::array<uint8_t, BufferSize>, WaveBufferCount> buffers_{};
    size_t ringIndex_ = 0;   // the buffer to drain next
    size_t readOffset_ = 0;  // in that buffer
    std::atomic<int32_t> semaphore_ = 0;

    // Last, so that it is closed while all that it uses is still there.
    WaveInputDevice device_{systemCalls.waveIn, waveDeviceCallback, this};
};

}  // namespace gorvel::sound
