// Playback and capture through DirectSound. Each direction loops round a buffer of two halves: while the
// device works on one, the other is the image's.
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <dsound.h>

#include <atomic>
#include <cstdint>
#include <span>

#include "gorvel/win32/com_pointer.h"
#include "gorvel/win32/worker.h"
#include "pcm.h"

namespace gorvel::sound {

// Follows the device from half to half, on a thread that DirectSound wakes at the end of each.
class Halves {
public:
    // Logs the message if there can be no thread.
    bool start(uint32_t halfSize, const char* failureMessage);
    // Has the buffer report the end of each half.
    bool watch(IUnknown& buffer) const;
    void stop() { worker_.stop(); }

    uint32_t size() const { return size_; }
    // Of the half that the device has left last.
    uint32_t offset() const { return current_ * size_; }

    // The thread sets this when the device leaves a half. Whoever has dealt with that half clears it.
    std::atomic<bool> isReady = false;
    std::atomic<int32_t> semaphore = 0;

private:
    uint32_t size_ = 0;
    std::atomic<uint32_t> current_ = 1;
    host::Worker worker_;
};

class DirectSoundOutput {
public:
    ~DirectSoundOutput() { directSoundStop(); }

    // Output that already runs like this is not disturbed. After a failure, nothing is left.
    bool sndStart(uint32_t framesPerBuffer, const PcmFormat& format, int32_t semaphore);
    void directSoundStop();
    bool isRunning() const { return static_cast<bool>(buffer_); }

    // These two are for output that runs.
    size_t availableSpace() const { return halves_.isReady ? halves_.size() : 0; }
    // Writes a whole half or nothing, and answers the frames written.
    size_t playSamples(std::span<const StereoFrame> frames);

private:
    bool openDevice();
    bool startBuffer();

    Halves halves_;
    PcmFormat format_;
    host::ComPointer<IDirectSound> device_;
    host::ComPointer<IDirectSoundBuffer> primaryBuffer_;
    host::ComPointer<IDirectSoundBuffer> buffer_;
};

class DirectSoundInput {
public:
    ~DirectSoundInput() { directSoundStopRecording(); }

    // Only while it is stopped. After a failure, nothing is left.
    void startRecording(const PcmFormat& format, int32_t semaphore);
    void directSoundStopRecording();

    uint32_t rate() const { return buffer_ ? format_.rate : 0; }
    // Answers the frames copied.
    size_t directSoundRecordSamples(std::span<Sample> buffer, size_t frameOffset);

private:
    bool startBuffer();

    Halves halves_;
    PcmFormat format_;
    uint32_t readOffset_ = 0;  // in the half that is ready
    host::ComPointer<IDirectSoundCapture> device_;
    host::ComPointer<IDirectSoundCaptureBuffer> buffer_;
};

}  // namespace gorvel::sound
