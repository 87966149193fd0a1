// Encoding and decoding. A frame opens with a whole sample and a step index; each further sample is one code.
#include "adpcm.h"

#include <algorithm>
#include <cstdlib>

namespace gorvel::adpcm {
namespace {

constexpr int SampleBits = 16;
constexpr int IndexBits = 6;
constexpr int32_t MaxHeaderIndex = (1 << IndexBits) - 1;

bool startsFrame(const Format& format, size_t offset) {
    // With a mask of 7, offsets 0, 8 and 16 start frames. A mask of 0 never matches, so the call
    // holds codes only and goes on from the channel's given state.
    return (static_cast<int32_t>(offset + 1) & format.frameMask) == 1;
}

// What a code does to the decoder. The encoder does the same, so that its errors do not add up.
void follow(const Format& format, int32_t code, Channel& channel) {
    int32_t step = format.steps[channel.stepIndex];
    int32_t change = 0;
    // Each lower bit stands for half the step before it, and the half left over is added at the
    // end. Step 16, high bit 4 and code 5 give 16 + 4 + 2 = 22.
    for (int32_t bit = format.deltaHighBit; bit > 0; bit >>= 1, step >>= 1) change += (code & bit) ? step : 0;
    change += step;

    const int32_t moved = channel.predicted + ((code & format.signMask) ? -change : change);
    channel.predicted = std::clamp<int32_t>(moved, INT16_MIN, INT16_MAX);
    // The next code looks up its step unchecked, so the index must stay within the table.
    channel.stepIndex =
        std::clamp(channel.stepIndex + format.adjustments[code & format.deltaMask], 0, MaxStepIndex);
}

int32_t codeFor(const Format& format, int32_t difference, int32_t step) {
    int32_t code = difference < 0 ? format.signMask : 0;
    int32_t rest = std::abs(difference);
    // Undoes follow(): a difference of 22 at step 16 with high bit 4 takes 16, skips 8, takes 4
    // and gives code 5. A difference too large for one code sets all the bits.
    for (int32_t bit = format.deltaHighBit; bit > 0; bit >>= 1, step >>= 1) {
        if (rest < step) continue;
        code |= bit;
        rest -= step;
    }
    return code;
}

// One above the first step that covers the difference.
int32_t headerIndexFor(const Format& format, int32_t difference) {
    // If the steps begin 7, 8, 9, a difference of 9 gives index 3. The search ends at 63, the most
    // that the header's six bits hold.
    int32_t index = 1;
    while (index < MaxHeaderIndex && format.steps[index - 1] < std::abs(difference)) ++index;
    return index;
}

void encodeHeader(const Format& format, BitStream& stream, Channel& channel, size_t offset) {
    channel.predicted = channel.samples[offset];
    channel.stepIndex = offset + 1 < channel.samples.size()
                            ? headerIndexFor(format, channel.samples[offset + 1] - channel.predicted)
                            : std::min(channel.stepIndex, MaxHeaderIndex);
    stream.write(channel.predicted, SampleBits);
    stream.write(channel.stepIndex, IndexBits);
}

}  // namespace

uint64_t bitsFor(const Format& format, size_t sampleCount) {
    uint64_t bits = 0;
    // Nine samples with mask 7 and 4-bit codes take two headers of 22 bits and seven codes, 72
    // bits.
    for (size_t offset = 0; offset < sampleCount; ++offset)
        bits += startsFrame(format, offset) ? SampleBits + IndexBits : format.codeWidth;
    return bits;
}

void decode(const Format& format, BitStream& stream, std::span<Channel> channels) {
    for (size_t offset = 0; offset < channels.front().samples.size(); ++offset) {
        for (Channel& channel : channels) {
            if (startsFrame(format, offset)) {
                // The cast restores the sign: 65535 becomes -1.
                channel.predicted = static_cast<Sample>(stream.read(SampleBits));
                channel.stepIndex = stream.read(IndexBits);
            } else {
                follow(format, stream.read(format.codeWidth), channel);
            }
            channel.samples[offset] = static_cast<Sample>(channel.predicted);
        }
    }
}

void encode(const Format& format, BitStream& stream, Channel& channel) {
    for (size_t offset = 0; offset < channel.samples.size(); ++offset) {
        if (startsFrame(format, offset)) {
            encodeHeader(format, stream, channel, offset);
            continue;
        }
        const int32_t difference = channel.samples[offset] - channel.predicted;
        const int32_t code = codeFor(format, difference, format.steps[channel.stepIndex]);
        follow(format, code, channel);
        stream.write(code, format.codeWidth);
    }
    // canStart() compared the bits with whole free bytes, so there is room for this partly filled
    // one.
    if (stream.pendingCount > 0) stream.bytes[stream.byteIndex++] = stream.unfinishedByte();
}

}  // namespace gorvel::adpcm
