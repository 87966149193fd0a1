// The sound driver: the choice of a back end for each direction, and the volume.
#include <algorithm>
#include <memory>

#include "direct_sound.h"
#include "driver.h"
#include "gorvel/win32/settings.h"
#include "system_calls.h"
#include "wave_input.h"
#include "wave_output.h"

namespace gorvel::sound {
namespace {

// At most one back end of each direction has its device open.
struct Driver {
    DirectSoundOutput directOutput;
    WaveOutput waveOutput;
    DirectSoundInput directInput;
    WaveInput waveInput;
    // From a start to the stop, even if the start failed.
    bool recordsDirectly = false;
};

std::unique_ptr<Driver> driver;

// The volume functions take a device's number in the place of a handle.
constexpr std::nullptr_t FirstWaveDevice = nullptr;
constexpr double FullVolume = 0xFFFF;

WORD volumeLevelOf(double volume) {
    return volume > 0 ? static_cast<WORD>(std::min(volume, 1.0) * FullVolume) : 0;
}

}  // namespace

bool soundInit() {
    driver = std::make_unique<Driver>();
    if (!driver->waveOutput.initialise()) driver.reset();
    return driver != nullptr;
}

void soundShutdown() { driver.reset(); }

bool soundStart(uint32_t framesPerBuffer, const PcmFormat& format, int32_t semaphore) {
    if (driver->directOutput.isRunning() || host::fUseDirectSound) {
        driver->waveOutput.close();
        if (driver->directOutput.sndStart(framesPerBuffer, format, semaphore)) return true;
        host::fUseDirectSound = 0;
    }
    return driver->waveOutput.waveStart(framesPerBuffer, format, semaphore);
}

void soundStop() {
    driver->directOutput.directSoundStop();
    driver->waveOutput.waveStop();
}

size_t soundAvailableSpace() {
    if (driver->directOutput.isRunning()) return driver->directOutput.availableSpace();
    return driver->waveOutput.availableSpace();
}

size_t soundPlaySamples(std::span<const StereoFrame> frames) {
    if (driver->directOutput.isRunning()) return driver->directOutput.playSamples(frames);
    return driver->waveOutput.wavePlaySamples(frames);
}

std::optional<size_t> soundPlaySilence() {
    if (driver->directOutput.isRunning()) return std::nullopt;
    return driver->waveOutput.wavePlaySilence();
}

std::optional<size_t> soundInsertSamples(std::span<const StereoFrame> frames, int32_t lead) {
    if (driver->directOutput.isRunning()) return 0;
    return driver->waveOutput.insertSamples(frames, lead);
}

Volume soundGetVolume() {
    DWORD levels = 0;
    if (systemCalls.getVolume(FirstWaveDevice, &levels) != MMSYSERR_NOERROR) return {1, 1};
    return {LOWORD(levels) / FullVolume, HIWORD(levels) / FullVolume};
}

void soundSetVolume(Volume volume) {
    systemCalls.setVolume(FirstWaveDevice, MAKELONG(volumeLevelOf(volume.left), volumeLevelOf(volume.right)));
}

// Unlike output, input does not fall back on the wave API.
void soundStartRecording(const PcmFormat& format, int32_t semaphore) {
    const bool recordsDirectly = driver->directInput.rate() != 0 || host::fUseDirectSound;
    soundStopRecording();
    driver->recordsDirectly = recordsDirectly;
    if (recordsDirectly)
        driver->directInput.startRecording(format, semaphore);
    else
        driver->waveInput.waveStartRecording(format, semaphore);
}

void soundStopRecording() {
    driver->directInput.directSoundStopRecording();
    driver->waveInput.stop();
    driver->recordsDirectly = false;
}

uint32_t soundRecordingSampleRate() {
    return driver->recordsDirectly ? driver->directInput.rate() : driver->waveInput.rate();
}

std::optional<size_t> soundRecordSamples(std::span<Sample> buffer, size_t frameOffset) {
    if (driver->recordsDirectly) return driver->directInput.directSoundRecordSamples(buffer, frameOffset);
    return driver->waveInput.waveRecordSamples(buffer, frameOffset);
}

}  // namespace gorvel::sound
