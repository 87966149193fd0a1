// ADPCMCodecPlugin: the inner loops of the image's ADPCM codec. The receiver holds the tables, the buffers
// and the running state, so a stream can be worked through in several calls.
#include <array>
#include <bit>

#include "adpcm.h"
#include "gorvel/module.h"

namespace gorvel::adpcm {
namespace {

// The order is that of the receiver's fields, since the values serve as indices into it. Predicted
// and StepIndex are SmallIntegers in the mono primitives, but buffers of two 16-bit elements in
// the stereo one.
enum class CodecField {
    Predicted,
    StepIndex,
    SignMask,
    DeltaMask,
    DeltaHighBit,
    FrameMask,
    BitBuffer,
    BitCount,
    ByteIndex,
    EncodedBytes,
    Samples,
    RightSamples,
    SampleIndex,
    CodeWidth,
    StepTable,
    IndexTable,
};
using enum CodecField;

enum class Direction { Decoding, Encoding };

// A bad field fails the primitive and leaves a 0 or an empty span here, so the format may be used
// only after failed() has been asked, as canStart() does.
Format readFormat(const Fields& codec, Direction direction) {
    Format format{};
    format.codeWidth = codec[CodeWidth].smallInteger(MinCodeWidth, MaxCodeWidth);
    const int32_t largestCode = (1 << format.codeWidth) - 1;
    format.signMask = codec[SignMask].smallInteger(0, largestCode);
    format.deltaHighBit = codec[DeltaHighBit].smallInteger(0, largestCode);
    // The encoder knows which bits it sets, and needs no mask from the image.
    format.deltaMask = direction == Direction::Decoding
                           ? codec[DeltaMask].smallInteger(0, largestCode)
                           : (1 << std::bit_width(static_cast<uint32_t>(format.deltaHighBit))) - 1;
    format.frameMask = codec[FrameMask].smallInteger();
    // Asking for a step for each index up to MaxStepIndex, and for an adjustment for each value up
    // to deltaMask, lets the inner loops index both tables without checks.
    format.steps = slice(codec[StepTable].wordsOrBytes<const int16_t>(), 1, MaxStepIndex + 1);
    format.adjustments = slice(codec[IndexTable].wordsOrBytes<const int16_t>(), 1, format.deltaMask + 1);
    return format;
}

// The image keeps unread bits at the low end of its bit buffer, and written ones at the high end.
BitStream readStream(const Fields& codec, Direction direction) {
    const auto bytes = codec[EncodedBytes].bytes();
    // An index equal to the size is accepted: no bytes are left, though bits may still be pending.
    const auto byteIndex = static_cast<size_t>(codec[ByteIndex].smallInteger(0, bytes.size()));
    const auto buffer = static_cast<uint8_t>(codec[BitBuffer].smallInteger());
    const int count = codec[BitCount].smallInteger(0, ByteBits);
    // With 3 bits written, a buffer of 0xA0 is shifted right by 5 and gives 5, the form in which
    // BitStream holds them. writePosition() turns this round.
    const uint32_t pending = direction == Direction::Decoding ? buffer : buffer >> (ByteBits - count);
    return {bytes, byteIndex, lowBits(pending, count), count};
}

// What the three primitives have in common.
class Run {
public:
    Run(const Call& call, Direction direction)
        : codec(call.receiver().fields()),
          format(readFormat(codec, direction)),
          stream(readStream(codec, direction)),
          direction_(direction),
          sampleIndex_(codec[SampleIndex].smallInteger()),
          sampleCount_(call[0].smallInteger()) {}

    // sampleIndex_ counts the samples already done, while slice() counts from 1: index 10 and
    // count 5 give samples 11 to 15. The step index is checked here because follow() uses it
    // before it clamps it.
    Channel channel(int32_t predicted, int32_t stepIndex, CodecField samples) const {
        require(stepIndex >= 0 && stepIndex <= MaxStepIndex);
        return {predicted, stepIndex,
                slice(codec[samples].wordsOrBytes<Sample>(), sampleIndex_ + 1, sampleCount_)};
    }

    Channel monoChannel() const {
        return channel(codec[Predicted].smallInteger(), codec[StepIndex].smallInteger(), Samples);
    }

    // Answers whether all that was read is in order, and the encoded bytes suffice.
    bool canStart(size_t channelCount) const {
        // The channels must be made before this is asked. A negative sample count has failed in
        // their slice() by then, and so never reaches bitsFor(), where it would turn into a huge
        // unsigned one.
        if (failed()) return false;
        const uint64_t bits = bitsFor(format, sampleCount_) * channelCount;
        // Pending bits are a supply when decoding but take up room when encoding. With 3 pending
        // and two bytes left, 19 bits can be read but only 13 written.
        return require(direction_ == Direction::Decoding
                           ? bits <= stream.bitsInLaterBytes() + stream.pendingCount
                           : bits + stream.pendingCount <= stream.bitsInLaterBytes());
    }

    void writeMonoChannel(const Channel& mono) const {
        codec.setSmallInteger(Predicted, mono.predicted);
        codec.setSmallInteger(StepIndex, mono.stepIndex);
    }

    void writePosition() const {
        codec.setSmallInteger(BitBuffer,
                              direction_ == Direction::Decoding ? stream.pending : stream.unfinishedByte());
        codec.setSmallInteger(BitCount, stream.pendingCount);
        codec.setSmallInteger(ByteIndex, stream.byteIndex);
        codec.setSmallInteger(SampleIndex, sampleIndex_ + sampleCount_);
    }

    // Members are initialised in the order of their declaration, and the format and the stream are
    // read through codec, so it has to stay first.
    const Fields codec;
    const Format format;
    BitStream stream;

private:
    Direction direction_;
    int32_t sampleIndex_;
    int32_t sampleCount_;
};

void primitiveDecodeMono() {
    const Call call{1};
    Run run{call, Direction::Decoding};
    Channel mono = run.monoChannel();
    if (!run.canStart(1)) return;

    // Samples are written straight into the image's buffer, so every check comes before this call.
    // It also advances run.stream, which is why the position is written back afterwards.
    decode(run.format, run.stream, {&mono, 1});
    run.writeMonoChannel(mono);
    run.writePosition();
    call.answerReceiver();
}

void primitiveDecodeStereo() {
    const Call call{1};
    Run run{call, Direction::Decoding};
    const auto predicted = slice(run.codec[Predicted].wordsOrBytes<Sample>(), 1, 2);
    const auto stepIndices = slice(run.codec[StepIndex].wordsOrBytes<int16_t>(), 1, 2);
    // After a failure these spans are empty, and the subscripts below would read outside them.
    if (failed()) return;
    std::array channels{run.channel(predicted[0], stepIndices[0], Samples),
                        run.channel(predicted[1], stepIndices[1], RightSamples)};
    if (!run.canStart(channels.size())) return;

    decode(run.format, run.stream, channels);
    for (size_t i = 0; i < channels.size(); ++i) {
        // The predictions are clamped or read as 16-bit samples, so the casts lose nothing. The
        // spans lie in the receiver's own buffers, so this is the write-back.
        predicted[i] = static_cast<Sample>(channels[i].predicted);
        stepIndices[i] = static_cast<int16_t>(channels[i].stepIndex);
    }
    run.writePosition();
    call.answerReceiver();
}

void primitiveEncodeMono() {
    const Call call{1};
    Run run{call, Direction::Encoding};
    Channel mono = run.monoChannel();
    if (!run.canStart(1)) return;

    // The unfinished byte is stored in the encoded bytes here, and writePosition() also puts it
    // into the bit buffer.
    encode(run.format, run.stream, mono);
    run.writeMonoChannel(mono);
    run.writePosition();
    call.answerReceiver();
}

}  // namespace

// clang-format off
GORVEL_MODULE(ADPCMCodecPlugin, "ADPCMCodecPlugin 5 September 2002 (i)",
    GORVEL_ROW(primitiveDecodeMono),
    GORVEL_ROW(primitiveDecodeStereo),
    GORVEL_ROW(primitiveEncodeMono),
    {"primitiveEncodeStereo", fail})
// clang-format on

}  // namespace gorvel::adpcm
