// SoundGenerationPlugin: mixes the next samples of a voice into a sound buffer, and applies reverb to one.
#include "gorvel/module.h"
#include "reverb.h"
#include "voices.h"

namespace gorvel::synthesis {
namespace {

// Turns the receiver's fields into plain structs, lets the synthesis loops run on them, and stores
// back what has moved. One template, primitiveMix, serves the four voices: its argument reads the
// struct, and overloads of canPlay, mix and writePosition are chosen by that struct's type. The
// enums hold field indices, with those in VoiceField common to all four voices. Fields and buffers
// are written only after failed() has been consulted, so the readers need not stop at a bad field.
enum class VoiceField { Volume = 3, VolumeIncrement, VolumeLimit, Count = 7 };
// An enumerator without a number follows the one before it: Increment is field 11, and
// OffsetIncrement is 16. Inserting a name shifts those after it.
enum class FmField { Table = 8, Size, Index, Increment, Modulation = 14, OffsetIndex, OffsetIncrement };
enum class LoopedField {
    ReleaseCount = 8,
    Left = 10,
    Right,
    Last = 16,
    LoopEnd,
    LoopLength,
    Index,
    Increment
};
enum class PluckedField { Ring = 8, Index, Increment, EndIndex };
enum class SampledField { Samples = 8, SampleCount = 10, Index, WholeSamples, Increment };
enum class ReverbField { Delays = 7, Gains, TapCount, LineSize, Index, LeftLine, RightLine };

FmVoice readFmVoice(const Fields& fields) {
    using enum FmField;
    return {.table = fields[Table].wordsOrBytes<const Sample>(),
            .scaledSize = fields[Size].smallInteger(),
            .index = fields[Index].smallInteger(),
            .increment = fields[Increment].smallInteger(),
            .modulation = fields[Modulation].smallInteger(),
            .offsetIndex = fields[OffsetIndex].smallInteger(),
            .offsetIncrement = fields[OffsetIncrement].smallInteger()};
}

// Only the two indices move while an FM voice plays, so nothing else needs storing.
void writePosition(const Fields& fields, const FmVoice& voice) {
    fields.setSmallInteger(FmField::Index, voice.index);
    fields.setSmallInteger(FmField::OffsetIndex, voice.offsetIndex);
}

LoopedVoice readLoopedVoice(const Fields& fields) {
    using enum LoopedField;
    // Looping is decided once for a whole call, from the count before its frames are taken off.
    // With 2100 frames left and a ReleaseCount of 2000, a call for 500 frames loops throughout,
    // and the next one, with 1600 left, does not.
    return {.left = fields[Left].wordsOrBytes<const Sample>(),
            .right = fields[Right].wordsOrBytes<const Sample>(),
            .isLooping = fields[ReleaseCount].smallInteger() < fields[VoiceField::Count].smallInteger(),
            .lastSample = fields[Last].smallInteger(),
            .loopEnd = fields[LoopEnd].smallInteger(),
            .scaledLoopLength = fields[LoopLength].smallInteger(),
            .index = fields[Index].smallInteger(),
            .increment = fields[Increment].smallInteger()};
}

void writePosition(const Fields& fields, const LoopedVoice& voice) {
    fields.setSmallInteger(LoopedField::Index, voice.index);
}

PluckedVoice readPluckedVoice(const Fields& fields) {
    using enum PluckedField;
    // The ring is not const, as mix writes its averages back into it.
    return {.ring = fields[Ring].wordsOrBytes<Sample>(),
            .index = fields[Index].smallInteger(),
            .increment = fields[Increment].smallInteger(),
            .endIndex = fields[EndIndex].smallInteger()};
}

void writePosition(const Fields& fields, const PluckedVoice& voice) {
    fields.setSmallInteger(PluckedField::Index, voice.index);
}

SampledVoice readSampledVoice(const Fields& fields) {
    using enum SampledField;
    return {.samples = fields[Samples].wordsOrBytes<const Sample>(),
            .sampleCount = fields[SampleCount].smallInteger(),
            .index = fields[Index].smallInteger(),
            .wholeSamples = fields[WholeSamples].smallInteger(),
            .increment = fields[Increment].smallInteger()};
}

// The two belong together, since advance moves whole samples from one to the other. Storing only
// one would make the voice jump.
void writePosition(const Fields& fields, const SampledVoice& voice) {
    fields.setSmallInteger(SampledField::Index, voice.index);
    fields.setSmallInteger(SampledField::WholeSamples, voice.wholeSamples);
}

// Frame count, buffer, first frame, left volume, right volume.
template <auto ReadVoice>
void primitiveMix() {
    using enum VoiceField;
    const Call call{5};
    const Fields fields = call.receiver().fields();
    const int32_t frameCount = call[0].smallInteger();
    const Output output{slice(call[1].wordsOrBytes<StereoFrame>(), call[2].smallInteger(), frameCount),
                        call[3].smallInteger(), call[4].smallInteger()};
    Envelope envelope{fields[Volume].smallInteger(), fields[VolumeIncrement].smallInteger(),
                      fields[VolumeLimit].smallInteger()};
    // This may go below zero, and the difference of two SmallIntegers need not be one itself,
    // hence the test before anything is mixed.
    const int32_t countLeft = fields[Count].smallInteger() - frameCount;
    auto voice = ReadVoice(fields);
    // failed() comes first, so that canPlay never judges a voice made of unreadable fields.
    // canPlay takes the voice by value, and its trial steps leave this one where it was.
    if (failed() || !require(fitsSmallInteger(countLeft) && canPlay(voice, output.frames.size()))) return;

    // Only a looped voice can answer Ended. The others run on until their count is used up.
    const bool hasEnded = mix(voice, envelope, output) == Progress::Ended;
    fields.setSmallInteger(Volume, envelope.volume);
    fields.setSmallInteger(VolumeIncrement, envelope.increment);
    fields.setSmallInteger(Count, hasEnded ? 0 : countLeft);
    writePosition(fields, voice);
    call.answer(hasEnded ? Value::fromSmallInteger(0) : call.receiver());
}

// The taps are copied, so that they stay as they were checked even if the reverb writes over their arrays.
std::vector<Tap> readTaps(const Fields& fields, int32_t lineSize) {
    const int32_t count = fields[ReverbField::TapCount].smallInteger();
    const auto delays = slice(fields[ReverbField::Delays].wordsOrBytes<const int32_t>(), 1, count);
    const auto gains = slice(fields[ReverbField::Gains].wordsOrBytes<const int32_t>(), 1, count);
    if (failed()) return {};

    std::vector<Tap> taps(delays.size());
    for (size_t i = 0; i < taps.size(); ++i) {
        // A failure does not leave the loop; the caller finds it with failed(). A delay of 0 and
        // one of lineSize both lead to the slot about to be overwritten, which still holds the
        // oldest sample.
        require(delays[i] >= 0 && delays[i] <= lineSize);
        taps[i] = {delays[i], gains[i]};
    }
    return taps;
}

// Buffer, first frame, frame count.
void primitiveApplyReverb() {
    using enum ReverbField;
    const Call call{3};
    const Fields fields = call.receiver().fields();
    const auto frames =
        slice(call[0].wordsOrBytes<StereoFrame>(), call[1].smallInteger(), call[2].smallInteger());
    // At least 1, so that the lines have a slot for the index. The size is read first because the
    // taps, both lines and the index are all checked against it.
    const int32_t lineSize = fields[LineSize].smallInteger(1);
    Reverb reverb{.taps = valueOrFailOnBadAlloc([&] { return readTaps(fields, lineSize); }),
                  .leftLine = slice(fields[LeftLine].wordsOrBytes<Sample>(), 1, lineSize),
                  .rightLine = slice(fields[RightLine].wordsOrBytes<Sample>(), 1, lineSize),
                  .index = fields[Index].smallInteger(1, lineSize)};
    if (failed()) return;

    applyReverb(reverb, frames);
    // The lines were changed in place, so the index is all that is left to store.
    fields.setSmallInteger(Index, reverb.index);
    call.answerReceiver();
}

}  // namespace

// clang-format off
GORVEL_MODULE(SoundGenerationPlugin, "SoundGenerationPlugin 5 September 2002 (i)",
    {"primitiveMixFMSound", primitiveMix<readFmVoice>},
    {"primitiveMixLoopedSampledSound", primitiveMix<readLoopedVoice>},
    {"primitiveMixPluckedSound", primitiveMix<readPluckedVoice>},
    {"primitiveMixSampledSound", primitiveMix<readSampledVoice>},
    GORVEL_ROW(primitiveApplyReverb))
// clang-format on

}  // namespace gorvel::synthesis
