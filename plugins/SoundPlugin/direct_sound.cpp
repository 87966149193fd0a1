// The DirectSound back end. Buffers are described with the first version's records, which every version
// takes.
#include "direct_sound.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "gorvel/win32/output.h"
#include "gorvel/win32/window.h"
#include "system_calls.h"
#include "wave_device.h"

namespace gorvel::sound {
namespace {

constexpr uint32_t PlaybackGranule = 16;
constexpr uint32_t CaptureFramesPerHalf = 1024;

template <class Interface>
bool openDefaultDevice(const CLSID& kind, const IID& id, host::ComPointer<Interface>& device) {
    return SUCCEEDED(
               systemCalls.createInstance(kind, nullptr, CLSCTX_INPROC_SERVER, id, device.putUntyped())) &&
           SUCCEEDED(device->Initialize(nullptr));
}

// Lends `use` the bytes of the half that the device has left. Answers whether they could be locked.
template <class Buffer>
bool withFreeHalf(Buffer& buffer, const Halves& halves, auto use) {
    void* bytes = nullptr;
    DWORD size = 0;
    if (FAILED(buffer.Lock(halves.offset(), halves.size(), &bytes, &size, nullptr, nullptr, 0))) return false;
    use(std::span{static_cast<uint8_t*>(bytes), std::min<size_t>(size, halves.size())});
    buffer.Unlock(bytes, size, nullptr, 0);
    return true;
}

}  // namespace

bool Halves::start(uint32_t halfSize, const char* failureMessage) {
    size_ = halfSize;
    current_ = 1;
    const auto follow = [this] {
        while (worker_.sleep()) {
            current_ ^= 1;
            isReady = true;
            host::signalSemaphoreFromThread(semaphore);
        }
    };
    if (worker_.start(follow, THREAD_PRIORITY_HIGHEST)) return true;
    host::logLastSystemError(failureMessage);
    return false;
}

bool Halves::watch(IUnknown& buffer) const {
    const std::array<DSBPOSITIONNOTIFY, 2> ends{
        {{size_ - 1, worker_.event()}, {2 * size_ - 1, worker_.event()}}};
    host::ComPointer<IDirectSoundNotify> notify;
    return SUCCEEDED(buffer.QueryInterface(IID_IDirectSoundNotify, notify.putUntyped())) &&
           SUCCEEDED(notify->SetNotificationPositions(ends.size(), ends.data()));
}

// ---- Playback

bool DirectSoundOutput::sndStart(uint32_t framesPerBuffer, const PcmFormat& format, int32_t semaphore) {
    const uint32_t halfSize = framesPerBuffer * format.frameBytes() / PlaybackGranule * PlaybackGranule;
    if (halfSize != halves_.size() || format != format_) directSoundStop();
    halves_.semaphore = semaphore;
    if (isRunning()) return true;

    format_ = format;
    if (openDevice() && halves_.start(halfSize, "sndStart: CreateThread failed") && startBuffer())
        return true;
    directSoundStop();
    return false;
}

// Sound plays without the priority level and the primary buffer too, only in the mixer's own format.
bool DirectSoundOutput::openDevice() {
    if (!openDefaultDevice(CLSID_DirectSound, IID_IDirectSound, device_)) return false;
    device_->SetCooperativeLevel(host::stWindow, DSSCL_PRIORITY);

    DSBUFFERDESC description{};
    description.dwSize = sizeof(DSBUFFERDESC1);
    description.dwFlags = DSBCAPS_PRIMARYBUFFER;
    device_->CreateSoundBuffer(&description, primaryBuffer_.put(), nullptr);
    return true;
}

bool DirectSoundOutput::startBuffer() {
    if (!isUsableRate(format_.rate)) return false;
    WAVEFORMATEX format = waveFormatOf(format_);
    if (primaryBuffer_) primaryBuffer_->SetFormat(&format);

    DSBUFFERDESC description{};
    description.dwSize = sizeof(DSBUFFERDESC1);
    description.dwFlags =
        DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_LOCSOFTWARE;
    description.dwBufferBytes = 2 * halves_.size();
    description.lpwfxFormat = &format;
    return SUCCEEDED(device_->CreateSoundBuffer(&description, buffer_.put(), nullptr)) &&
           halves_.watch(*buffer_.get()) && SUCCEEDED(buffer_->Play(0, 0, DSBPLAY_LOOPING));
}

void DirectSoundOutput::directSoundStop() {
    if (buffer_) buffer_->Stop();
    buffer_.reset();
    primaryBuffer_.reset();
    device_.reset();
    halves_.stop();
}

// Mono output takes the samples as they are stored, two to a frame of the image's.
size_t DirectSoundOutput::playSamples(std::span<const StereoFrame> frames) {
    const size_t framesPerHalf = halves_.size() / format_.frameBytes();
    const auto fill = [&](std::span<uint8_t> half) { std::memcpy(half.data(), frames.data(), half.size()); };
    if (frames.size() < framesPerHalf || !withFreeHalf(*buffer_.get(), halves_, fill)) return 0;
    halves_.isReady = false;
    return framesPerHalf;
}

// ---- Capture

void DirectSoundInput::startRecording(const PcmFormat& format, int32_t semaphore) {
    format_ = format;
    readOffset_ = 0;
    halves_.isReady = false;
    halves_.semaphore = semaphore;
    const bool hasStarted =
        openDefaultDevice(CLSID_DirectSoundCapture, IID_IDirectSoundCapture, device_) &&
        halves_.start(CaptureFramesPerHalf * format.frameBytes(), "snd_StartRec: CreateThread failed") &&
        startBuffer();
    if (!hasStarted) directSoundStopRecording();
}

bool DirectSoundInput::startBuffer() {
    if (!isUsableRate(format_.rate)) return false;
    WAVEFORMATEX format = waveFormatOf(format_);
    DSCBUFFERDESC description{};
    description.dwSize = sizeof(DSCBUFFERDESC1);
    description.dwFlags = DSCBCAPS_WAVEMAPPED;
    description.dwBufferBytes = 2 * halves_.size();
    description.lpwfxFormat = &format;
    return SUCCEEDED(device_->CreateCaptureBuffer(&description, buffer_.put(), nullptr)) &&
           halves_.watch(*buffer_.get()) && SUCCEEDED(buffer_->Start(DSCBSTART_LOOPING));
}

void DirectSoundInput::directSoundStopRecording() {
    if (buffer_) buffer_->Stop();
    buffer_.reset();
    device_.reset();
    halves_.stop();
}

size_t DirectSoundInput::directSoundRecordSamples(std::span<Sample> buffer, size_t frameOffset) {
    const auto room = elementsFrom(buffer, uint64_t{frameOffset} * format_.channelCount);
    if (!buffer_ || !halves_.isReady || room.empty()) return 0;

    size_t count = 0;
    withFreeHalf(*buffer_.get(), halves_, [&](std::span<uint8_t> half) {
        count = convertRecordedSamples(format_, elementsFrom(half, readOffset_), room);
        readOffset_ = (readOffset_ + count * sizeof(Sample)) % halves_.size();
        if (readOffset_ == 0) halves_.isReady = false;
    });
    return count / format_.channelCount;
}

}  // namespace gorvel::sound
