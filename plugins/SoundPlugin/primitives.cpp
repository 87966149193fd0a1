// SoundPlugin: sound output and input. The image drives both, a buffer at a time, and waits on a semaphore in
// between.
#include "driver.h"
#include "gorvel/module.h"

namespace gorvel::sound {
namespace {

PcmFormat formatOf(Value rate, Value isStereo) {
    return {.rate = static_cast<uint32_t>(rate.smallInteger()), .channelCount = isStereo.boolean() ? 2U : 1U};
}

// A count below 1 gives no frames, and is no failure.
std::span<const StereoFrame> framesIn(Value buffer, int32_t start, int32_t count) {
    const auto frames = buffer.words<const StereoFrame>();
    if (count > 0) return slice(frames, start, count);
    require(start >= 1 && int64_t{start} - 1 + count <= std::ssize(frames));
    return {};
}

// Frames per buffer, frames per second, stereo.
void start(const Call& call, int32_t semaphore) {
    const int32_t framesPerBuffer = call[0].smallInteger(0, MaxFramesPerBuffer);
    const PcmFormat format = formatOf(call[1], call[2]);
    if (failed()) return;
    require(soundStart(framesPerBuffer, format, semaphore));
    call.answerReceiver();
}

void primitiveSoundStart() { start(Call{3}, 0); }

void primitiveSoundStartWithSemaphore() {
    const Call call{4};
    start(call, call[3].smallInteger());
}

template <void Stop()>
void primitiveStop() {
    const Call call{0};
    if (!failed()) Stop();
    call.answerReceiver();
}

void primitiveSoundAvailableSpace() { Call{0}.answerCount(soundAvailableSpace()); }

// Frame count, buffer, first frame.
void primitiveSoundPlaySamples() {
    const Call call{3};
    const auto frames = framesIn(call[1], call[2].smallInteger(), call[0].smallInteger());
    if (!failed()) call.answerCount(soundPlaySamples(frames));
}

void primitiveSoundPlaySilence() {
    const Call call{0};
    if (!failed()) call.answerCount(soundPlaySilence());
}

// Frame count, buffer, lead in frames.
void primitiveSoundInsertSamples() {
    const Call call{3};
    const auto frames = framesIn(call[1], 1, call[0].smallInteger());
    const int32_t lead = call[2].smallInteger();
    if (!failed()) call.answerCount(soundInsertSamples(frames, lead));
}

// Frames per second, stereo, semaphore. It succeeds without a device too; the rate then tells.
void primitiveSoundStartRecording() {
    const Call call{3};
    const PcmFormat format = formatOf(call[0], call[1]);
    const int32_t semaphore = call[2].smallInteger();
    if (!failed()) soundStartRecording(format, semaphore);
    call.answerReceiver();
}

void primitiveSoundGetRecordingSampleRate() { Call{0}.answerFloat(soundRecordingSampleRate()); }

// Buffer, start index. The index is bounded as one of samples, but counts frames.
void primitiveSoundRecordSamples() {
    const Call call{2};
    const auto buffer = call[0].words<Sample>();
    const int32_t start = call[1].smallInteger(1, std::ssize(buffer));
    if (!failed()) call.answerCount(soundRecordSamples(buffer, start - 1));
}

// The level is ignored.
void primitiveSoundSetRecordLevel() {
    const Call call{1};
    require(call[0].isSmallInteger());
    call.answerReceiver();
}

void primitiveSoundGetVolume() {
    const Call call{0};
    const Volume volume = soundGetVolume();
    const GcSafe pair{newArray(2)};
    pair.set(0, newFloat(volume.left));
    pair.set(1, newFloat(volume.right));
    call.answer(pair.get());
}

// Sets the right volume too.
void primitiveSoundSetLeftVolume() {
    const Call call{2};
    const Volume volume{call[0].floatValue(), call[1].floatValue()};
    if (!failed()) soundSetVolume(volume);
    call.answerReceiver();
}

int initialiseModule() { return soundInit(); }

int shutdownModule() {
    soundShutdown();
    return 1;
}

}  // namespace

// clang-format off
GORVEL_MODULE(SoundPlugin, "SoundPlugin 5 September 2002 (i)",
    GORVEL_ROW(initialiseModule),
    GORVEL_ROW(shutdownModule),
    GORVEL_ROW(primitiveSoundStart),
    GORVEL_ROW(primitiveSoundStartWithSemaphore),
    {"primitiveSoundStop", primitiveStop<soundStop>},
    GORVEL_ROW(primitiveSoundAvailableSpace),
    GORVEL_ROW(primitiveSoundPlaySamples),
    GORVEL_ROW(primitiveSoundPlaySilence),
    GORVEL_ROW(primitiveSoundInsertSamples),
    GORVEL_ROW(primitiveSoundStartRecording),
    {"primitiveSoundStopRecording", primitiveStop<soundStopRecording>},
    GORVEL_ROW(primitiveSoundGetRecordingSampleRate),
    GORVEL_ROW(primitiveSoundRecordSamples),
    GORVEL_ROW(primitiveSoundSetRecordLevel),
    GORVEL_ROW(primitiveSoundGetVolume),
    GORVEL_ROW(primitiveSoundSetLeftVolume))
// clang-format on

}  // namespace gorvel::sound
