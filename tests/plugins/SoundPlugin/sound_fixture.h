// SoundPlugin in the test's own process, with wave devices that do nothing until the test has them move on.
#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

#include "gorvel/win32/settings.h"
#include "plugins/SoundPlugin/system_calls.h"
#include "tests/support/module_test.h"
#include "tests/support/utilities/tones.h"

namespace gorvel::test {

using Bytes = std::vector<uint8_t>;

// All the wave devices of one direction. They complain of whatever a real one would not stand.
template <class Device, class Capabilities, UINT DoneMessage>
struct FakeWaveDevices {
    // The wave functions are plain function pointers without a context, so they find their object
    // here. Input and output are different instantiations and have one each, which allows one
    // object of either kind at a time.
    static inline FakeWaveDevices* self = nullptr;

    // The sample sizes that the wave mapper accepts. It refuses others as a bad format.
    std::vector<int> mapperSampleBits{16, 8};
    std::vector<DWORD> formats{};  // of each numbered device
    // What opening a device by its number answers. The mapper ignores it.
    MMRESULT numberedOpenResult = MMSYSERR_NOERROR;
    bool refusesBuffers = false;

    std::atomic<bool> isOpen = false;
    int openCount = 0;
    UINT number = 0;
    WAVEFORMATEX format{};
    std::deque<WAVEHDR*> queued{};

    // Replaces all the calls but the one for error texts, which is read from the old table before
    // the new one is assigned.
    explicit FakeWaveDevices(sound::WaveCalls<Device, Capabilities>& calls) {
        self = this;
        calls = {countDevices, getCapabilities, calls.getErrorText, open, prepare, unprepare, queue, reset,
                 close};
    }

    // Position 0 is the buffer that has waited longest. A position past the end throws.
    Bytes contentsOf(size_t position) const {
        const WAVEHDR& header = *queued.at(position);
        return {header.lpData, header.lpData + header.dwBufferLength};
    }

    // Plays or fills the buffer that has waited longest and reports it through the callback, on
    // the calling thread. What was recorded must fit into the buffer. The header leaves the queue
    // and gets its final flags before the callback, because another thread may then unprepare it
    // or queue it again at once.
    void finishBuffer(const Bytes& recorded = {}) {
        WAVEHDR& header = *queued.at(0);
        queued.pop_front();
        std::ranges::copy(recorded, header.lpData);
        header.dwBytesRecorded = DWORD(recorded.size());
        header.dwFlags = WHDR_PREPARED | WHDR_DONE;
        isCallingBack = true;
        callback_(handle(), DoneMessage, instance_, reinterpret_cast<DWORD_PTR>(&header), 0);
        isCallingBack = false;
    }

private:
    // Wave functions must not be called from within the callback. Being local to the thread, this
    // still lets other threads call them meanwhile.
    static inline thread_local bool isCallingBack = false;

    static Device handle() { return reinterpret_cast<Device>(self); }
    static void expectUsable(Device device) {
        EXPECT_TRUE(device == handle() && self->isOpen && !isCallingBack);
    }

    static UINT WINAPI countDevices() { return UINT(self->formats.size()); }
    static MMRESULT WINAPI getCapabilities(UINT_PTR device, Capabilities* capabilities, UINT) {
        capabilities->dwFormats = self->formats.at(device);
        return MMSYSERR_NOERROR;
    }
    // An attempt that is refused leaves number, format and openCount alone, so these tell of the
    // last success.
    static MMRESULT WINAPI open(Device* device, UINT deviceNumber, const WAVEFORMATEX* wanted,
                                DWORD_PTR callback, DWORD_PTR instance, DWORD) {
        EXPECT_FALSE(self->isOpen);
        if (deviceNumber == WAVE_MAPPER &&
            !std::ranges::count(self->mapperSampleBits, wanted->wBitsPerSample))
            return WAVERR_BADFORMAT;
        if (deviceNumber != WAVE_MAPPER && self->numberedOpenResult) return self->numberedOpenResult;
        *device = handle();
        self->number = deviceNumber;
        self->format = *wanted;
        self->callback_ = reinterpret_cast<decltype(callback_)>(callback);
        self->instance_ = instance;
        ++self->openCount;
        self->isOpen = true;
        return MMSYSERR_NOERROR;
    }
    static MMRESULT WINAPI prepare(Device device, WAVEHDR* header, UINT) {
        expectUsable(device);
        header->dwFlags |= WHDR_PREPARED;
        ++self->preparedCount_;
        return MMSYSERR_NOERROR;
    }
    // A header that is still queued may not be unprepared. It must be finished first, by the test
    // or by a reset.
    static MMRESULT WINAPI unprepare(Device device, WAVEHDR* header, UINT) {
        expectUsable(device);
        EXPECT_FALSE(header->dwFlags & WHDR_INQUEUE);
        header->dwFlags &= ~WHDR_PREPARED;
        --self->preparedCount_;
        return MMSYSERR_NOERROR;
    }
    // Takes headers that are prepared and not queued yet. One that is refused stays prepared, so
    // its owner still has to unprepare it before closing.
    static MMRESULT WINAPI queue(Device device, WAVEHDR* header, UINT) {
        expectUsable(device);
        EXPECT_EQ(header->dwFlags & (WHDR_PREPARED | WHDR_INQUEUE), DWORD{WHDR_PREPARED});
        if (self->refusesBuffers) return MMSYSERR_NOMEM;
        header->dwFlags = WHDR_PREPARED | WHDR_INQUEUE;
        self->queued.push_back(header);
        return MMSYSERR_NOERROR;
    }
    // Hands back whatever is queued, oldest first, with a callback for each and no recorded bytes.
    static MMRESULT WINAPI reset(Device device) {
        expectUsable(device);
        while (!self->queued.empty()) self->finishBuffer();
        return MMSYSERR_NOERROR;
    }
    static MMRESULT WINAPI close(Device device) {
        expectUsable(device);
        // Queued headers count as prepared, so this also catches a close without a reset.
        EXPECT_EQ(self->preparedCount_, 0);
        self->isOpen = false;
        return MMSYSERR_NOERROR;
    }

    void(CALLBACK* callback_)(Device, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) = nullptr;
    DWORD_PTR instance_ = 0;
    int preparedCount_ = 0;
};

// Puts the fakes in place of the wave calls while its members are built, before a test can start
// any sound. The helpers call the primitives with the semaphore that the tests wait on.
class SoundTest : public ModuleTest {
protected:
    explicit SoundTest(bool prefersDirectSound) : ModuleTest("SoundPlugin") {
        host::fUseDirectSound = prefersDirectSound;
        // The fake input has no clock. Buffers fill when a test finishes them, so starting it has
        // nothing to do.
        sound::systemCalls.startWaveIn = [](HWAVEIN) WINAPI -> MMRESULT { return MMSYSERR_NOERROR; };
    }
    // The order matters: unloading closes the devices, which needs the fakes still in place, and
    // the real calls return after that.
    ~SoundTest() override {
        unloadModule("SoundPlugin");
        EXPECT_FALSE(output.isOpen || input.isOpen);
        sound::systemCalls = {};
    }

    bool start(int framesPerBuffer, int rate = 22050, bool isStereo = true) const {
        return !call("primitiveSoundStartWithSemaphore", nil, framesPerBuffer, rate, isStereo, ready.index)
                    .failed();
    }
    void stop() const { EXPECT_EQ(call("primitiveSoundStop"), nil); }
    Handle space() const { return call("primitiveSoundAvailableSpace"); }
    // Passes half the number of samples as the count, which is the number of stereo frames. Mono
    // tests get the same count and so use half of what they pass.
    Handle play(const Samples& samples) const {
        return call("primitiveSoundPlaySamples", nil, samples.size() / 2, samples, 1);
    }
    Handle insert(const Samples& samples, int lead) const {
        return call("primitiveSoundInsertSamples", nil, samples.size() / 2, samples, lead);
    }

    // Answers the rate at which it records.
    Handle startRecording(int rate, bool isStereo) const {
        // The start answers nil even when recording could not begin. The rate tells, as it is then
        // 0.0.
        EXPECT_EQ(call("primitiveSoundStartRecording", nil, rate, isStereo, ready.index), nil);
        return call("primitiveSoundGetRecordingSampleRate");
    }
    // The start counts from one, in frames with DirectSound and in single samples with the wave
    // API.
    Handle record(const Literal& buffer, int start = 1) const {
        return call("primitiveSoundRecordSamples", nil, buffer, start);
    }

    const TestSemaphore ready = newSemaphore();
    FakeWaveDevices<HWAVEOUT, WAVEOUTCAPSA, WOM_DONE> output{sound::systemCalls.waveOut};
    FakeWaveDevices<HWAVEIN, WAVEINCAPSA, WIM_DATA> input{sound::systemCalls.waveIn};
};

}  // namespace gorvel::test
