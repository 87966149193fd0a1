// Playback through the wave API: a ring of four buffers, which the image fills as the device gives them back.
//
// The callback may call no wave function and must never wait for one, so it takes no lock, and a thread of
// our own closes the device when a stop has waited for the last buffer. That thread and the interpreter's
// hold the lock whenever they use the device.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>

#include "gorvel/win32/worker.h"
#include "wave_device.h"

namespace gorvel::sound {

class WaveOutput {
public:
    WaveOutput() = default;
    ~WaveOutput() {
        closer_.stop();
        close();
    }

    // Answers whether the closing thread could be made.
    bool initialise();

    bool waveStart(uint32_t framesPerBuffer, const PcmFormat& format, int32_t semaphore);
    // What is queued is still played.
    void waveStop();
    // What is queued is dropped.
    void close();

    size_t availableSpace() const;
    size_t wavePlaySamples(std::span<const StereoFrame> frames);
    size_t wavePlaySilence();
    std::optional<size_t> insertSamples(std::span<const StereoFrame> frames, int32_t lead);

private:
    static void CALLBACK waveDeviceCallback(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR);
    void closeIfDrained();
    bool waveAllocBuffers(uint32_t size);
    // Null while all four are queued.
    WAVEHDR* takeFreeHeader();
    size_t write(WAVEHDR& header);

    mutable host::Lock lock_;
    host::Worker closer_;
    host::GlobalMemory buffers_;  // they outlast a stop
    uint32_t bufferSize_ = 0;

    // Buffers are counted from the opening of the device; number n uses header n modulo 4.
    uint32_t writtenCount_ = 0;
    std::atomic<uint32_t> playedCount_ = 0;
    bool hasWritten_ = false;
    std::atomic<bool> isStopping_ = false;
    uint32_t countAtStop_ = 0;
    // When each buffer began to play.
    std::array<std::atomic<int32_t>, WaveBufferCount> startTimes_{};
    std::atomic<int32_t> semaphore_ = 0;

    WaveOutputDevice device_{systemCalls.waveOut, waveDeviceCallback, this};
};

}  // namespace gorvel::sound
