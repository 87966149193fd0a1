// Starting wave input, and reading what it has recorded.
#include "wave_input.h"

#include <algorithm>

#include "gorvel/win32/threads.h"

namespace gorvel::sound {
namespace {

// The device sets the flag on a thread of its own.
bool isFilled(WAVEHDR& header) { return (std::atomic_ref{header.dwFlags}.load() & WHDR_DONE) != 0; }

}  // namespace

void WaveInput::waveStartRecording(const PcmFormat& format, int32_t semaphore) {
    semaphore_ = semaphore;
    ringIndex_ = 0;
    readOffset_ = 0;
    if (!device_.open(format, nearestStandardRate(format.rate))) return;
    if (!queueAllBuffers() || systemCalls.startWaveIn(device_.get()) != MMSYSERR_NOERROR) stop();
}

bool WaveInput::queueAllBuffers() {
    for (size_t i = 0; i < WaveBufferCount; ++i) {
        WAVEHDR& header = device_.headers[i];
        header.lpData = reinterpret_cast<char*>(buffers_[i].data());
        header.dwBufferLength = BufferSize;
        if (!device_.queue(header)) return false;
    }
    return true;
}

void CALLBACK WaveInput::waveDeviceCallback(HWAVEIN, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
    if (message == WIM_DATA)
        host::signalSemaphoreFromThread(reinterpret_cast<WaveInput*>(instance)->semaphore_);
}

std::optional<size_t> WaveInput::waveRecordSamples(std::span<Sample> buffer, size_t frameOffset) {
    if (!device_) return std::nullopt;
    const PcmFormat& format = device_.format();
    const auto room = elementsFrom(buffer, uint64_t{frameOffset} * format.channelCount);

    size_t done = 0;
    while (isFilled(device_.headers[ringIndex_])) {
        WAVEHDR& header = device_.headers[ringIndex_];
        const auto recorded =
            std::span{buffers_[ringIndex_]}.first(std::min<size_t>(header.dwBytesRecorded, BufferSize));
        const size_t count =
            convertRecordedSamples(format, elementsFrom(recorded, readOffset_), room.subspan(done));
        done += count;
        readOffset_ += count * format.sampleBytes;
        if (readOffset_ + format.sampleBytes <= recorded.size()) break;

        // A buffer that the device will not take back is offered again by the next read, and not read twice.
        if (!device_.queue(header)) break;
        readOffset_ = 0;
        ringIndex_ = (ringIndex_ + 1) % WaveBufferCount;
    }
    return done;
}

}  // namespace gorvel::sound
