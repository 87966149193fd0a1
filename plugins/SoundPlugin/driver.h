// What the primitives ask of the sound driver. It has two back ends, DirectSound and the wave API, and
// chooses one for each direction when that is started. An empty optional fails the primitive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "pcm.h"

namespace gorvel::sound {

// Minutes of sound, and little enough that no size in bytes overflows.
constexpr int32_t MaxFramesPerBuffer = 1 << 24;

struct Volume {
    double left;
    double right;
};

bool soundInit();
void soundShutdown();

// ---- Output. The semaphore is signalled whenever there is more room.

bool soundStart(uint32_t framesPerBuffer, const PcmFormat& format, int32_t semaphore);
void soundStop();
// In bytes.
size_t soundAvailableSpace();
// These three answer a number of frames.
size_t soundPlaySamples(std::span<const StereoFrame> frames);
std::optional<size_t> soundPlaySilence();
// Mixes into what is already queued, `lead` frames after those now heard.
std::optional<size_t> soundInsertSamples(std::span<const StereoFrame> frames, int32_t lead);

// From 0 to 1, of the first wave device, whichever back end plays.
Volume soundGetVolume();
void soundSetVolume(Volume volume);

// ---- Input. The semaphore is signalled whenever more has been recorded.

// After a failed start, the rate is 0.
void soundStartRecording(const PcmFormat& format, int32_t semaphore);
void soundStopRecording();
uint32_t soundRecordingSampleRate();
// Fills the buffer from a frame on. DirectSound answers the frames copied, and the wave API the samples.
std::optional<size_t> soundRecordSamples(std::span<Sample> buffer, size_t frameOffset);

}  // namespace gorvel::sound
