// JPEGReaderPlugin: the inner loops of a baseline JPEG decoder that lives in the image.
#include "color_conversion.h"
#include "gorvel/module.h"
#include "huffman.h"
#include "inverse_dct.h"

namespace gorvel::jpegreader {
namespace {

// These primitives do the heavy steps for one MCU: decoding coefficients, transforming them to
// samples, and turning samples into grey or colour pixels. Each reads image objects into plain
// structs and pointers, and a bad argument is recorded as a failure rather than ending the
// reading. For that reason failed() must be tested before a pointer is followed or a loop runs.
// Results that carry over to the next call, such as the stream position, the previous DC and the
// residuals, are stored only after the loop has succeeded.
enum class StreamField { Data, Position, ReadLimit, BitBuffer, BitCount, Count };

// The values are slot numbers in the component object. Slots 6, 7 and 9 are not read here, so the
// numbering jumps, and Count comes to 11, the fewest slots that readComponent() accepts.
enum class ComponentField {
    CursorX,
    CursorY,
    HorizontalDivisor,
    VerticalDivisor,
    Blocks,
    BlocksPerRow,
    McuWidth = 8,
    PreviousDc = 10,
    Count
};

// A stream with no byte left is refused, even if it still holds bits.
BitStream readStream(const Fields& fields) {
    const auto data = slice(fields[StreamField::Data].bytes<const uint8_t>(), 1,
                            fields[StreamField::ReadLimit].smallInteger());
    // The size is made signed before 1 is subtracted. An empty slice then gives the range 0 to -1,
    // which no position fits, where unsigned arithmetic would wrap to a huge limit.
    const int32_t position =
        fields[StreamField::Position].smallInteger(0, static_cast<int64_t>(data.size()) - 1);
    const int32_t bitCount = fields[StreamField::BitCount].smallInteger(0, BitStream::MostHeldBits);
    const auto bitBuffer = static_cast<uint32_t>(fields[StreamField::BitBuffer].smallInteger());
    // Bits above bitCount are cleared because jpegReaderGetBits() shifts the buffer down without
    // masking the result. With a count of 3, a buffer of binary 11101 becomes 101.
    return {data, static_cast<size_t>(position), bitBuffer & ((1U << bitCount) - 1), bitCount};
}

void writeStream(const BitStream& stream, const Fields& fields) {
    fields.setSmallInteger(StreamField::Position, static_cast<int64_t>(stream.position));
    fields.setSmallInteger(StreamField::BitBuffer, stream.bitBuffer);
    fields.setSmallInteger(StreamField::BitCount, stream.bitCount);
}

// The divisors are left as they are in the object.
JPEGReaderComponent readComponent(const Fields& fields) {
    require(fields.size() >= static_cast<size_t>(ComponentField::Count) &&
            fields[ComponentField::CursorX].isSmallInteger() &&
            fields[ComponentField::CursorY].isSmallInteger() &&
            fields[ComponentField::PreviousDc].isSmallInteger());
    JPEGReaderComponent component{
        .horizontalDivisor = fields[ComponentField::HorizontalDivisor].smallInteger(),
        .verticalDivisor = fields[ComponentField::VerticalDivisor].smallInteger(),
        .blocksPerRow = fields[ComponentField::BlocksPerRow].smallInteger(),
        .mcuWidth = fields[ComponentField::McuWidth].smallInteger()};
    const Fields blocks = fields[ComponentField::Blocks].fields();
    // If there are more blocks than the array holds, blockCount stays 0 and the loop copies
    // nothing.
    if (require(blocks.size() <= component.blocks.size())) component.blockCount = blocks.size();
    for (size_t i = 0; i < component.blockCount; ++i)
        component.blocks[i] = blocks[i].wordRecord<const Block>();
    return component;
}

// Two divisors of 0 stand for a sample for every pixel.
JPEGReaderComponent readSampledComponent(Value value) {
    JPEGReaderComponent component = readComponent(value.fields());
    if (component.horizontalDivisor == 0 && component.verticalDivisor == 0)
        component.horizontalDivisor = component.verticalDivisor = 1;
    // Only a pair of zeros was replaced above, so divisors of 0 and 2 are refused here.
    require(component.horizontalDivisor > 0 && component.verticalDivisor > 0);
    return component;
}

// jpegReaderDecodeHuffman() reads the first word unconditionally, so an empty table has to be
// refused before it gets there.
HuffmanTable readTable(Value value) {
    const auto table = value.words<const uint32_t>();
    require(!table.empty());
    return table;
}

// Decodes a single block. The arguments are the block, its component, the DC table, the AC table
// and the stream.
void primitiveDecodeMCU() {
    const Call call{5};
    auto* block = call[0].wordRecord<Block>();
    const Fields component = call[1].fields();
    // Called for its checks alone; the result is dropped.
    readComponent(component);
    const int32_t previousDc = component[ComponentField::PreviousDc].smallInteger();
    const HuffmanTable dcTable = readTable(call[2]);
    const HuffmanTable acTable = readTable(call[3]);
    const Fields streamFields = call[4].fields<StreamField>();
    BitStream stream = readStream(streamFields);

    // Decoding goes into a local block, so data that breaks off halfway leaves the image's block
    // as it was.
    Block coefficients{};
    if (failed() || !require(jpegReaderDecodeBlock(stream, dcTable, acTable, previousDc, coefficients)))
        return;
    // The first coefficient is the previous DC plus the decoded difference: 40 and -3 store 37, on
    // which the next block of this component builds. The sum may not fit a SmallInteger, so this
    // store is tested before the stream and the block change.
    component.setSmallInteger(ComponentField::PreviousDc, coefficients.front());
    if (failed()) return;
    writeStream(stream, streamFields);
    *block = coefficients;
    call.answerReceiver();
}

void primitiveIdctInt() {
    const Call call{2};
    auto* block = call[0].wordRecord<Block>();
    const auto* quantisation = call[1].wordRecord<const Block>();
    if (failed()) return;
    jpegReaderIdctBlock(*block, *quantisation);
    call.answerReceiver();
}

// After the components come the pixels, the residuals and the mask.
template <class Components>
void convertAndAnswer(const Call& call, const Components& components,
                      bool (*convert)(const Components&, Diffusion&, std::span<uint32_t>)) {
    const auto pixels = call[1].words();
    auto* residuals = call[2].wordRecord<decltype(Diffusion::residuals)>();
    const int32_t mask = call[3].smallInteger();
    if (failed()) return;
    // The converter works on a copy of the residuals, which is written back only if every pixel
    // could be converted.
    Diffusion diffusion{*residuals, mask};
    if (!require(convert(components, diffusion, pixels))) return;
    *residuals = diffusion.residuals;
    call.answerReceiver();
}

void primitiveColorConvertGrayscaleMCU() {
    const Call call{4};
    convertAndAnswer(call, readSampledComponent(call[0]), convertGreyMcu);
}

void primitiveColorConvertMCU() {
    const Call call{4};
    const Fields fields = call[0].fields();
    const std::array components{readSampledComponent(fields[0]), readSampledComponent(fields[1]),
                                readSampledComponent(fields[2])};
    // A wrong count is only recorded here; convertAndAnswer() sees it through failed() and
    // converts nothing.
    require(fields.size() == components.size());
    convertAndAnswer(call, components, convertColorMcu);
}

}  // namespace

// clang-format off
GORVEL_MODULE(JPEGReaderPlugin, "JPEGReaderPlugin 5 September 2002 (i)",
    GORVEL_ROW(primitiveDecodeMCU),
    GORVEL_ROW(primitiveIdctInt),
    GORVEL_ROW(primitiveColorConvertGrayscaleMCU),
    GORVEL_ROW(primitiveColorConvertMCU))
// clang-format on

}  // namespace gorvel::jpegreader
