// How each voice moves through its samples, and what it adds to the output.
#include "voices.h"

#include <algorithm>

#include "gorvel/oop.h"
#include "mixing.h"

namespace gorvel::synthesis {
namespace {

// Moves four kinds of voice through their samples in fixed-point steps and adds them to stereo
// frames. The loops in mix test no array bounds, so canPlay must first have accepted the same
// voice for the same number of frames. It either recognises a plain case by its limits or
// rehearses the steps on a copy, with the same stepping functions that mix uses. A change to the
// order of reading and stepping in mix therefore has to be made in canPlay as well. All four go
// through play, which also moves the envelope.
constexpr int LoopFractionBits = 9;
// A looped index of 1280 is position 2 with fraction 256, half way between samples 2 and 3.
constexpr int32_t LoopOne = 1 << LoopFractionBits;

constexpr int SampledFractionBits = 16;
constexpr int32_t SampledFractionMask = (1 << SampledFractionBits) - 1;
constexpr int32_t SampledIndexLimit = 0x1FFFFFFF;

// Counting from 1.
bool holds(size_t size, int32_t position) { return position >= 1 && static_cast<size_t>(position) <= size; }

inline void step(Envelope& envelope) {
    // An increment of zero marks an envelope at rest, whatever its limit.
    if (envelope.increment == 0) return;
    envelope.volume += envelope.increment;
    // The limit is tested in the direction of travel. From 100 by 30 towards 150, the volume goes
    // to 130, then from 160 back to 150, where it stays.
    if (envelope.increment > 0 ? envelope.volume >= envelope.limit : envelope.volume <= envelope.limit) {
        envelope.volume = envelope.limit;
        envelope.increment = 0;
    }
}

// Gives each frame to `addTo` until that answers false. Voice and envelope are worked on as copies, which the
// stores into the frames cannot touch, so that they stay in registers.
template <class Voice, class AddTo>
[[gnu::always_inline]] inline Progress play(Voice& storedVoice, Envelope& storedEnvelope,
                                            std::span<StereoFrame> frames, AddTo addTo) {
    Voice voice = storedVoice;
    Envelope envelope = storedEnvelope;
    Progress progress = Progress::GoesOn;
    for (StereoFrame& frame : frames) {
        // The frame that ends the voice gets no envelope step, and the frames after it are left as
        // they were.
        if (!addTo(frame, voice, envelope.volume)) {
            progress = Progress::Ended;
            break;
        }
        step(envelope);
    }
    storedVoice = voice;
    storedEnvelope = envelope;
    return progress;
}

inline void addSample(StereoFrame& frame, int32_t sample, const Output& output) {
    if (output.leftVolume > 0) frame.left = mixed(frame.left, amplified(sample, output.leftVolume));
    if (output.rightVolume > 0) frame.right = mixed(frame.right, amplified(sample, output.rightVolume));
}

// ---- FM

bool isModulated(const FmVoice& voice) { return voice.modulation != 0 && voice.offsetIncrement != 0; }

// Most steps stay inside the table, and are spared the division.
inline int32_t remainder(int32_t index, int32_t size) {
    // As unsigned, a negative index is larger than any size, so one comparison covers both ends.
    // The division keeps the sign: -5 in a table of 8 stays -5.
    return static_cast<uint32_t>(index) < static_cast<uint32_t>(size) ? index : index % size;
}

// The same, and a negative remainder is brought round to the table's end. An index inside needs neither test.
inline int32_t wrapped(int32_t index, int32_t size) {
    if (static_cast<uint32_t>(index) < static_cast<uint32_t>(size)) [[likely]]
        return index;
    // In a table of 65536, -70000 leaves -4464, which becomes 61072.
    const int32_t rest = index % size;
    return rest < 0 ? rest + size : rest;
}

inline void advancePlainly(FmVoice& voice) {
    voice.index = remainder(voice.index + voice.increment, voice.scaledSize);
}

inline void advanceModulated(FmVoice& voice) {
    // The offset is taken from the table before offsetIndex moves on.
    const int32_t offset = wrappingMultiply(voice.table[voice.offsetIndex >> ScaleBits], voice.modulation);
    voice.offsetIndex = wrapped(voice.offsetIndex + voice.offsetIncrement, voice.scaledSize);
    voice.index = wrapped(wrappingAdd(voice.index + voice.increment, offset), voice.scaledSize);
}

template <void Advance(FmVoice&)>
Progress mixFm(FmVoice& stored, Envelope& envelope, Output output) {
    const auto addTo = [output](StereoFrame& frame, FmVoice& voice, int32_t volume) {
        // FM indices count from 0: 98304 >> 15 is 3, the fourth sample. The sample is read before
        // the step, so the index left after the last frame is not used until the next call.
        const int32_t sample = amplified(voice.table[voice.index >> ScaleBits], volume);
        Advance(voice);
        addSample(frame, sample, output);
        return true;
    };
    return play(stored, envelope, output.frames, addTo);
}

// ---- Looped

// Answers the sample at or before the new position.
inline int32_t advance(LoopedVoice& voice) {
    voice.index = wrappingAdd(voice.index, voice.increment);
    // The length is taken off once only. With loopEnd 1000 and a loop of 400 samples (204800),
    // index 512512 at position 1001 becomes 307712 at position 601.
    if (voice.isLooping && (voice.index >> LoopFractionBits) > voice.loopEnd)
        voice.index = wrappingSubtract(voice.index, voice.scaledLoopLength);
    return voice.index >> LoopFractionBits;
}

// The other sample to interpolate with. After the last one, that is the start of the loop.
inline int32_t successor(const LoopedVoice& voice, int32_t position) {
    if (position < voice.lastSample) return position + 1;
    if (voice.scaledLoopLength == 0) return position;
    // With the last sample at 1000 and a loop of 400, the partner of position 1000 is 601, where
    // the loop would go on.
    return (wrappingSubtract(voice.index, voice.scaledLoopLength) >> LoopFractionBits) + 1;
}

template <bool IsStereo>
Progress mixLooped(LoopedVoice& stored, Envelope& envelope, Output output) {
    const auto addTo = [output](StereoFrame& frame, LoopedVoice& voice, int32_t volume) {
        // A looped voice steps first and reads afterwards, so its first frame already sounds one
        // increment further on.
        const int32_t position = advance(voice);
        if (position > voice.lastSample) return false;
        const int32_t next = successor(voice, position);
        const int32_t fraction = voice.index & (LoopOne - 1);
        const auto interpolated = [&](std::span<const Sample> samples) {
            const int32_t sample = samples[position - 1];
            // Between 100 and 200, a fraction of 256 gives 100 + (25600 >> 9) = 150.
            return sample + ((samples[next - 1] - sample) * fraction >> LoopFractionBits);
        };
        const int32_t left = interpolated(voice.left);
        const int32_t right = IsStereo ? interpolated(voice.right) : left;
        if (output.leftVolume > 0)
            frame.left = mixed(frame.left, amplified(left, amplified(output.leftVolume, volume)));
        if (output.rightVolume > 0)
            frame.right = mixed(frame.right, amplified(right, amplified(output.rightVolume, volume)));
        return true;
    };
    return play(stored, envelope, output.frames, addTo);
}

// The usual case, which needs no rehearsal: the voice runs forwards, and its loop lies among its samples.
bool isPlainlySafe(const LoopedVoice& voice) {
    // A voice past loopEnd has an index of at least (loopEnd + 1) * LoopOne. Taking off no more
    // than loopEnd samples leaves position 1 or later, and the limit by lastSample does the same
    // for successor.
    const int64_t longestLoop = int64_t{std::min(voice.loopEnd, voice.lastSample)} * LoopOne;
    // Playing stops once the position passes lastSample, so the index can go one increment beyond
    // that sample's end at most. The sum is made in 64 bits, as it may not fit in 32.
    const int64_t furthest = std::max<int64_t>(voice.index, (int64_t{voice.lastSample} + 1) * LoopOne);
    return voice.increment >= 0 && voice.index + voice.increment >= LoopOne &&
           fitsSmallInteger(furthest + voice.increment) &&
           (voice.scaledLoopLength == 0 ||
            (voice.scaledLoopLength >= LoopOne && voice.scaledLoopLength <= longestLoop));
}

// ---- Plucked

inline void advance(PluckedVoice& voice) {
    voice.index = wrappingAdd(voice.index, voice.increment);
    // Positions count from 1, so the ring starts again at ScaledOne: with endIndex at 101.0, an
    // index of 101.25 becomes 1.25.
    if (voice.index >= voice.endIndex)
        voice.index = wrappingAdd(wrappingSubtract(voice.index, voice.endIndex), ScaledOne);
}

// ---- Sampled

int32_t firstPosition(const SampledVoice& voice) {
    return voice.wholeSamples +
           static_cast<int32_t>(static_cast<uint32_t>(voice.index) >> SampledFractionBits);
}

// Whole samples are moved out of the index before it can outgrow a SmallInteger. Answers the new position.
inline int32_t advance(SampledVoice& voice) {
    voice.index = wrappingAdd(voice.index, voice.increment);
    if (voice.index > SampledIndexLimit) {
        // The position does not change: an index of 536903680 hands over 8192 whole samples and
        // keeps the fraction 32768.
        voice.wholeSamples += voice.index >> SampledFractionBits;
        voice.index &= SampledFractionMask;
    }
    return voice.wholeSamples + (voice.index >> SampledFractionBits);
}

}  // namespace

bool canPlay(FmVoice voice, size_t frameCount) {
    const auto isInTable = [&](int32_t index) { return holds(voice.table.size(), (index >> ScaleBits) + 1); };
    // The size is a divisor in the stepping functions, so zero must not get through.
    if (voice.scaledSize <= 0 || !isInTable(voice.index)) return false;
    const bool isTableWhole = isInTable(voice.scaledSize - 1);
    // Modulation cannot be rehearsed: it follows the table's samples, and the table may be the output too.
    if (isModulated(voice)) return isTableWhole && isInTable(voice.offsetIndex);

    // Without modulation, an index that runs backwards is not brought round to the table's end.
    if (isTableWhole && voice.increment >= 0) return true;
    // Starts at 1 because the first frame plays the index already tested. Three frames need two
    // trial steps.
    for (size_t i = 1; i < frameCount; ++i) {
        advancePlainly(voice);
        if (!isInTable(voice.index)) return false;
    }
    return true;
}

Progress mix(FmVoice& voice, Envelope& envelope, const Output& output) {
    return isModulated(voice) ? mixFm<advanceModulated>(voice, envelope, output)
                              : mixFm<advancePlainly>(voice, envelope, output);
}

bool canPlay(LoopedVoice voice, size_t frameCount) {
    // Both channels are read at the same position, so the shorter one sets the limit.
    const size_t size = std::min(voice.left.size(), voice.right.size());
    if (holds(size, voice.lastSample) && isPlainlySafe(voice)) return true;
    for (size_t i = 0; i < frameCount; ++i) {
        const int32_t position = advance(voice);
        // Not a refusal: mix ends the voice here too, before it reads a sample.
        if (position > voice.lastSample) break;
        if (!holds(size, position) || !holds(size, successor(voice, position))) return false;
    }
    return fitsSmallInteger(voice.index);
}

Progress mix(LoopedVoice& voice, Envelope& envelope, const Output& output) {
    // When both channels share their samples, each is interpolated once and used for both sides.
    return voice.left.data() == voice.right.data() ? mixLooped<false>(voice, envelope, output)
                                                   : mixLooped<true>(voice, envelope, output);
}

bool canPlay(PluckedVoice voice, size_t frameCount) {
    // Unlike an FM index, this one counts from 1, so there is no 1 to add: 32768 is the first
    // element.
    const auto isInRing = [&](int32_t index) { return holds(voice.ring.size(), index >> ScaleBits); };
    if (!isInRing(voice.index)) return false;

    // A step that is shorter than the ring always lands in it.
    if (isInRing(voice.endIndex - 1) && voice.index < voice.endIndex && voice.increment >= 0 &&
        voice.increment <= voice.endIndex - ScaledOne)
        return true;
    // Every step is tested, the last one included, since each frame also reads the element it
    // steps to.
    for (size_t i = 0; i < frameCount; ++i) {
        advance(voice);
        if (!isInRing(voice.index)) return false;
    }
    return fitsSmallInteger(voice.index);
}

Progress mix(PluckedVoice& voice, Envelope& envelope, const Output& output) {
    const auto addTo = [output](StereoFrame& frame, PluckedVoice& string, int32_t volume) {
        // The reference keeps hold of the old element while the index moves on. The average of the
        // two is what sounds and also replaces the old element, so the ring grows smoother with
        // each pass.
        Sample& element = string.ring[(string.index >> ScaleBits) - 1];
        advance(string);
        const int32_t average = (element + string.ring[(string.index >> ScaleBits) - 1]) >> 1;
        element = static_cast<Sample>(average);
        addSample(frame, amplified(average, volume), output);
        return true;
    };
    return play(voice, envelope, output.frames, addTo);
}

bool canPlay(SampledVoice voice, size_t frameCount) {
    const size_t size = voice.samples.size();
    int32_t position = firstPosition(voice);
    // With nothing running backwards the position only grows, and mix stops past sampleCount, so
    // only the start needs a test.
    if (holds(size, voice.sampleCount) && voice.index >= 0 && voice.increment >= 0) return position >= 1;
    for (size_t i = 0; i < frameCount && position <= voice.sampleCount; ++i) {
        if (!holds(size, position)) return false;
        position = advance(voice);
    }
    return fitsSmallInteger(voice.index) && fitsSmallInteger(voice.wholeSamples);
}

Progress mix(SampledVoice& voice, Envelope& envelope, const Output& output) {
    // Kept beside the voice so that it need not be worked out again for each frame. It must move
    // together with the copy that play steps.
    int32_t position = firstPosition(voice);
    const auto addTo = [output, &position](StereoFrame& frame, SampledVoice& recording, int32_t volume) {
        if (position > recording.sampleCount) return false;
        addSample(frame, amplified(recording.samples[position - 1], volume), output);
        position = advance(recording);
        return true;
    };
    // The result is dropped on purpose: past the last sample the voice adds nothing more, yet it
    // goes on until its count has run down.
    play(voice, envelope, output.frames, addTo);
    return Progress::GoesOn;
}

}  // namespace gorvel::synthesis
