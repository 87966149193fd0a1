// A voice is an object that holds its own state. The module reads it, mixes, and writes it back.
#include "samples/synthesiser.h"

#include <array>
#include <cmath>
#include <numbers>

namespace gorvel::sample {

namespace {

constexpr int SampleRate = 22050;
constexpr int BufferFrames = 1024;
constexpr int BytesPerFrame = 4;
constexpr int One = 1 << 15;  // the module's fixed point
constexpr int TableSize = 4096;

// Positions in a Voice, counted from 0. Those without a name here stay 0.
enum VoiceField {
    VolumeField = 3,
    VolumeStepField,
    VolumeLimitField,
    CountField = 7,
    TableField,
    TableSizeField,
    PhaseField,
    PhaseStepField,
    ModulationField = 14,
    ModulatorPhaseField,
    ModulatorStepField,
    VoiceFieldCount
};

Literal sineTable() {
    std::vector<int16_t> samples(TableSize);
    for (size_t index = 0; index < samples.size(); ++index)
        samples[index] =
            static_cast<int16_t>((One - 1) * std::sin(2 * std::numbers::pi * double(index) / TableSize));
    return samples;
}

// A pentatonic scale, in which any notes go together.
Literal voicesOn(Object table) {
    constexpr std::array<int, Synthesiser::NoteCount> Semitones{0, 2, 4, 7, 9, 12, 14, 16, 19, 21};
    constexpr double MiddleC = 261.63;
    Literals voices;
    for (const int semitones : Semitones) {
        // How far to move through the table for each sample, in fixed point. Middle C needs about
        // 48.6 entries, so step is about 48.6 * 32768, and ModulationField gets the whole part,
        // 48.
        const auto step =
            static_cast<int>(MiddleC * std::exp2(semitones / 12.0) * TableSize * One / SampleRate);
        Literals fields(VoiceFieldCount, 0);
        fields[TableField] = table;
        fields[TableSizeField] = TableSize * One;
        fields[PhaseStepField] = step;
        fields[ModulationField] = step / One;
        fields[ModulatorStepField] = 2 * step;
        voices.push_back(instanceOf("Voice", fields));
    }
    return arrayOf(voices);
}

// Unlike the drawing calls, this does not stop on failure: each caller deals with it, so the
// sample also runs without sound.
Expr sound(std::string_view primitiveName, const auto&... arguments) {
    return named("SoundPlugin", primitiveName, nil, arguments...);
}

}  // namespace

Synthesiser::Synthesiser(Image& image)
    : voices_(image.add(voicesOn(image.add(sineTable())))),
      buffer_(image.add(std::vector<int16_t>(size_t{2} * BufferFrames))),
      wantsSamples_(image.addExternalSemaphore()),
      hasDevice_(image),
      isSounding_(image, false) {}

void Synthesiser::start() const {
    const auto feedDevice = [&] {
        // Mixes only while a whole buffer of 4096 bytes fits. A failed query counts as no space
        // and ends the loop.
        whileTrue(sound("primitiveSoundAvailableSpace").orElse(0) >= BufferFrames * BytesPerFrame, [&] {
            mix();
            ifTrue(sound("primitiveSoundPlaySamples", BufferFrames, buffer_, 1).orElse(0) == 0, leaveLoop);
        });
    };
    const auto play = [&] {
        forever([&] {
            Expr{wantsSamples_.semaphore}.send("wait");
            // Without a device, one buffer is mixed for each signal and not played, so that notes
            // still fade and the scenes can show them.
            ifTrue(hasDevice_.is(true), feedDevice, [&] { mix(); });
        });
    };
    // The higher priority lets this process interrupt the drawing as soon as it is signalled.
    block(play).send("forkAt:", MainPriority + 1);
}

void Synthesiser::tick() const {
    // An open device signals the semaphore itself; until there is one, the frames do.
    ifTrue(!hasDevice_.is(true), [&] { Expr{wantsSamples_.semaphore}.send("signal"); });
}

void Synthesiser::mix() const {
    constexpr int Level = One / 6;
    // The voices are added to what the buffer holds, so it must be emptied first.
    Expr{buffer_}.send("atAllPut:", 0);
    isSounding_ = false;
    forRange(1, NoteCount, [&](Expr note) {
        const Variable voice = Expr{voices_}.at(note);
        ifTrue(voice.field(VolumeField) > 0, [&] {
            // Low notes lie to the left, and high ones to the right.
            const Variable pan = (note * 2 - NoteCount - 1) * (Level / NoteCount / 2);
            named("SoundGenerationPlugin", "primitiveMixFMSound", voice, BufferFrames, buffer_, 1,
                  Level - pan, Level + pan)
                .orStop();
            isSounding_ = true;
        });
    });
}

void Synthesiser::strike(const Expr& note) const {
    constexpr bool InStereo = true;
    // The device is opened at the first strike. Nil means not yet tried; a failure leaves false,
    // so later strikes do not try again.
    ifTrue(hasDevice_.isNil(), [&] {
        hasDevice_ = !sound("primitiveSoundStartWithSemaphore", BufferFrames, SampleRate, InStereo,
                            wantsSamples_.index)
                          .is(failure);
    });
    // The volume falls by one with each sample, so the note lasts a second and a half.
    const Variable voice = Expr{voices_}.at(note);
    voice.setField(VolumeField, One);
    voice.setField(VolumeStepField, -1);
    // The count runs out together with the volume, after 32768 samples: at 22050 a second, about
    // 1.49 seconds. Striking a note that still sounds starts both afresh.
    voice.setField(CountField, One);
}

Expr Synthesiser::loudnessOf(const Expr& note) const {
    return Expr{voices_}.at(note).field(VolumeField) / double{One};
}

// Left and right alternate in the buffer, so an even position is the right channel: index 1 reads
// the second number. The index runs from 1 to BufferFrames.
Expr Synthesiser::sampleAt(const Expr& index) const {
    return Expr{buffer_}.send("shortAt:", index * 2) / double{One};
}

}  // namespace gorvel::sample
