// Starting, feeding and stopping wave output.
#include "wave_output.h"

#include <algorithm>
#include <bit>
#include <mutex>

namespace gorvel::sound {
namespace {

// Half of what was asked for, made up to a power of two or to whole pages.
uint32_t bufferSizeFor(uint32_t framesPerBuffer, uint32_t frameBytes) {
    constexpr uint32_t Granule = 16;
    constexpr uint32_t SmallestSize = 512;
    constexpr uint32_t PageSize = 4096;
    // For 2000 frames of 4 bytes the half is 4000, which becomes 4096; for 5000 frames it is
    // 10000, which becomes three pages, 12288. A request for 0 frames still gets the smallest
    // size.
    const uint32_t size = framesPerBuffer * frameBytes / 2 / Granule * Granule;
    if (size <= PageSize) return std::max(std::bit_ceil(size), SmallestSize);
    return (size + PageSize - 1) / PageSize * PageSize;
}

std::span<uint8_t> contentsOf(const WAVEHDR& header) {
    return {reinterpret_cast<uint8_t*>(header.lpData), header.dwBufferLength};
}

}  // namespace

bool WaveOutput::initialise() {
    // Waking is only a reason to look: closeIfDrained tests the state again under the lock, so a
    // wake-up that a restart has overtaken closes nothing.
    const auto closeWhenDue = [this] {
        while (closer_.sleep()) closeIfDrained();
    };
    return closer_.start(closeWhenDue, THREAD_PRIORITY_NORMAL);
}

bool WaveOutput::waveStart(uint32_t framesPerBuffer, const PcmFormat& format, int32_t semaphore) {
    const std::scoped_lock guard{lock_};
    const PcmFormat& running = device_.format();
    // The sample size is not compared, because open may have settled for 8-bit samples; the buffer
    // size is worked out from the running format for the same reason.
    if (format.rate != running.rate || format.channelCount != running.channelCount ||
        bufferSizeFor(framesPerBuffer, running.frameBytes()) != bufferSize_)
        close();
    semaphore_ = semaphore;
    // Calls off a stop that still waits for its last buffer. A device that was kept plays on with
    // its counts.
    isStopping_ = false;
    if (device_) return true;

    if (!device_.open(format, format.rate)) return false;
    if (waveAllocBuffers(bufferSizeFor(framesPerBuffer, device_.format().frameBytes()))) return true;
    close();
    return false;
}

bool WaveOutput::waveAllocBuffers(uint32_t size) {
    if (size == bufferSize_) return true;
    buffers_.reset(GlobalAlloc(GPTR, size_t{size} * WaveBufferCount));
    // bufferSizeFor never gives 0, so after a failed allocation the next start cannot take the
    // early return above.
    bufferSize_ = buffers_ ? size : 0;
    if (!buffers_) return false;

    auto* data = static_cast<char*>(buffers_.get());
    for (WAVEHDR& header : device_.headers) {
        header.lpData = data;
        header.dwBufferLength = size;
        data += size;
    }
    return true;
}

void WaveOutput::waveStop() {
    const std::scoped_lock guard{lock_};
    countAtStop_ = writtenCount_;
    // The flag is set before closeIfDrained reads the played count, while the callback counts
    // before it reads the flag. Whichever comes last, one side notices that the last buffer is
    // done. The lock is taken again inside the call, so it has to be recursive.
    isStopping_ = true;
    closeIfDrained();
}

void WaveOutput::closeIfDrained() {
    const std::scoped_lock guard{lock_};
    // The signed difference stays right when the counts wrap round: 2 played of 5 gives -3 and
    // waits, 5 of 5 gives 0 and closes.
    if (isStopping_ && static_cast<int32_t>(playedCount_ - countAtStop_) >= 0) close();
}

void WaveOutput::close() {
    const std::scoped_lock guard{lock_};
    isStopping_ = false;
    // The counts are cleared only after this, since buffers that the device gives back while
    // closing still reach the callback and are counted there.
    device_.close();
    writtenCount_ = 0;
    playedCount_ = 0;
    hasWritten_ = false;
}

void CALLBACK WaveOutput::waveDeviceCallback(HWAVEOUT, UINT message, DWORD_PTR instance, DWORD_PTR,
                                             DWORD_PTR) {
    if (message != WOM_DONE) return;
    auto& self = *reinterpret_cast<WaveOutput*>(instance);
    // The end of one buffer is the start of the next: when buffer 3 is done, slot 0 gets the time
    // for buffer 4. The time is stored before the count moves on, so a reader of the new count
    // finds it.
    self.startTimes_[(self.playedCount_ + 1) % WaveBufferCount] = systemCalls.millisecondTick();
    ++self.playedCount_;
    if (self.isStopping_) self.closer_.wake();
    host::signalSemaphoreFromThread(self.semaphore_);
}

size_t WaveOutput::availableSpace() const {
    const std::scoped_lock guard{lock_};
    // The answer is the size of one buffer, however many are free. With 6 written and 3 played, 3
    // are queued and one more fits.
    return writtenCount_ - playedCount_ < WaveBufferCount ? bufferSize_ : 0;
}

WAVEHDR* WaveOutput::takeFreeHeader() {
    if (!device_ || availableSpace() == 0) return nullptr;
    WAVEHDR& header = device_.headers[writtenCount_ % WaveBufferCount];
    device_.unprepare(header);
    return &header;
}

size_t WaveOutput::write(WAVEHDR& header) {
    // No callback precedes the first buffer, so its start is noted here.
    if (!std::exchange(hasWritten_, true)) startTimes_.front() = systemCalls.millisecondTick();
    if (!device_.queue(header)) return 0;
    // A buffer that the device refused is not counted, and the next write takes the same header.
    ++writtenCount_;
    return header.dwBufferLength / device_.format().frameBytes();
}

size_t WaveOutput::wavePlaySamples(std::span<const StereoFrame> frames) {
    const std::scoped_lock guard{lock_};
    WAVEHDR* header = frames.empty() ? nullptr : takeFreeHeader();
    if (!header) return 0;
    const PcmFormat& format = device_.format();
    // The room is bufferSize_ and not the header's length, which an earlier, shorter write may
    // have reduced.
    const size_t count =
        convertSamplesIntoBuffer(format, frames, {reinterpret_cast<uint8_t*>(header->lpData), bufferSize_});
    header->dwBufferLength = static_cast<DWORD>(count * format.frameBytes());
    return write(*header);
}

size_t WaveOutput::wavePlaySilence() {
    const std::scoped_lock guard{lock_};
    WAVEHDR* header = takeFreeHeader();
    if (!header) return 0;
    fillWithSilence(device_.format(), contentsOf(*header));
    return write(*header);
}

std::optional<size_t> WaveOutput::insertSamples(std::span<const StereoFrame> frames, int32_t lead) {
    constexpr int64_t MillisecondsPerSecond = 1000;
    const std::scoped_lock guard{lock_};
    if (!device_) return std::nullopt;
    const PcmFormat& format = device_.format();
    // Read once, as the callback may move the count on at any moment.
    const uint32_t playing = playedCount_;
    const int32_t startTime = startTimes_[playing % WaveBufferCount];
    // At 22050 frames a second, 100 ms elapsed and a lead of 441 give 2205 + 441 = 2646 frames, or
    // 10584 bytes at 4 bytes a frame.
    const int64_t elapsed = (systemCalls.millisecondTick() - startTime) & host::MillisecondTickMask;
    // Taken as unsigned, a position before the playing buffer is past its end.
    auto skipped =
        static_cast<uint64_t>(lead + elapsed * format.rate / MillisecondsPerSecond) * format.frameBytes();

    // The later buffers are mixed into from their starts, whether they are queued or not.
    size_t done = 0;
    for (uint32_t i = 0; i < WaveBufferCount; ++i) {
        const auto buffer = contentsOf(device_.headers[(playing + i) % WaveBufferCount]);
        done += mixSamplesIntoBuffer(format, frames.subspan(done),
                                     elementsFrom(buffer, std::exchange(skipped, 0)));
    }
    return done;
}

}  // namespace gorvel::sound
