/*
 * Calls the module's primitive for decoding one deflate block, and its CRC primitive, on small
 * hand-built input. The two tables let a test spell a whole block in one byte, read from its
 * lowest bit up. One test sends text through the helpers in both directions; the others look at
 * where decoding stops, which bits it hands back, and which tables, readers and ranges it refuses.
 */
#include "tests/plugins/ZipPlugin/streams.h"
#include "tests/support/module_test.h"

namespace gorvel::test {
namespace {

// Codes of two bits: A, the end of the block, a length of 10, and a length of 3 with eight extra bits.
const Words LiteralTable{2 << 24, 'A', 256, 1 << 16 | 10, 9 << 16 | 3};
// Codes of one bit.
const Words DistanceTable{1 << 24, 1, 2};

struct Inflating : ModuleTest {
    Inflating() : ModuleTest("ZipPlugin") {}

    Handle inflate(const Literal& reader, const Words& literals = LiteralTable,
                   const Words& distances = DistanceTable) const {
        return call("primitiveInflateDecompressBlock", reader, literals, distances);
    }
};
GORVEL_RUN_BOTH_WAYS(Inflating);

TEST_P(Inflating, UndoesDeflating) {
    const Bytes text = sampleText(50000);
    // The source arrives 1001 bytes at a time and the output grows by 4999, so the block is
    // resumed many times.
    EXPECT_TRUE(inflateWithModule(deflateWithModule(text, {}), text.size(), {1001, 4999}) == text);
}

TEST_P(Inflating, TakesNoBitBeyondTheLastSymbolThatItCompletes) {
    // The first byte reads, from the low end, 00 for A, 10 for length 10, 0 for distance 1, 01 for
    // the end, and one bit left over. That makes 1 + 10 = 11 bytes, yet the match needs a room of
    // 12. A match that has to wait keeps its code in the buffer: 8 - 2 = 6 bits.
    const struct {
        Bytes source;
        size_t room;
        int produced, flags, bitBuffer, bitCount, position;
    } cases[] = {
        {{0b1'01'0'10'00, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 12, 11, 1, 1, 1, 1},  // the block ends
        {{0b1'01'0'10'00}, 11, 1, 7, 0b1'01'0'10, 6, 1},                    // the match would fill the output
        {{0b1'01'0'10'00}, 1, 1, 7, 0b1'01'0'10, 6, 1},                     // a literal may fill it
        {{0b1'01'0'10'00}, 0, 0, 7, 0, 0, 0},
        {{0b0000'11'00}, 12, 1, 7, 0b11, 6, 1},  // extra bits are lacking
        {{0}, 12, 4, 7, 0, 0, 1},
    };
    for (const auto& [source, room, produced, flags, bitBuffer, bitCount, position] : cases) {
        // The match repeats the byte before it, so its output is all A too.
        Bytes output(produced, 'A');
        output.resize(room);
        EXPECT_EQ(inflate(readerOf(zeroBytes(room), 0, source)),
                  instanceOf("Inflater", {output, nil, produced, flags, bitBuffer, bitCount, source, position,
                                          source.size()}));
    }
}

TEST_P(Inflating, DecodesPendingBitsWithoutAnySource) {
    const auto reader = [](const Bytes& output, int produced, int flags, int bitBuffer, int bitCount) {
        return instanceOf("Inflater", {output, nil, produced, flags, bitBuffer, bitCount, Bytes{}, 0, 0});
    };
    // The low four bits are 00 for A, then 01 for the end, which leaves 0xABC in 12 bits.
    EXPECT_EQ(inflate(reader({0, 0}, 0, 2, 0xABC'4, 16)), reader({'A', 0}, 1, 0, 0xABC, 12));
}

TEST_P(Inflating, RefusesCorruptTablesAndWritesNoFieldBack) {
    const std::pair<Words, Words> cases[] = {
        {{}, DistanceTable},
        {{17 << 24, 'A'}, DistanceTable},
        {{2 << 24, 'A'}, DistanceTable},
        {{0, 1 << 24 | 9}, DistanceTable},
        {{0, 1 << 24}, DistanceTable},  // a link to word 0, counted from 1
        {{0, 257}, DistanceTable},      // a count of extra bits below zero
        {{0, 33 << 16 | 3}, DistanceTable},
        {{0, 1 << 16}, {0, 1}},  // an empty match of no bits
        {LiteralTable, {0, 0}},
        {LiteralTable, {0, 2}},  // further back than the output goes
        {LiteralTable, {0, 32 << 16 | 1}},
    };
    for (const auto& [literals, distances] : cases) {
        // These bits spell A and then a match, so a bad distance comes up only after a literal,
        // and the fields must still read 0.
        const Handle reader = make(readerOf(zeroBytes(50), 0, {0b10'00, 0, 0, 0, 0, 0}));
        EXPECT_EQ(inflate(reader, literals, distances), failure) << Literal{literals} << Literal{distances};
        EXPECT_EQ(reader[ReaderField::ReadLimit], 0);
        EXPECT_EQ(reader[ReaderField::SourcePosition], 0);
    }
}

TEST_P(Inflating, RefusesAReaderThatIsOutOfOrder) {
    using enum zip::ReaderField;
    // The reader has ten bytes of output and two of source, so 11 and 3 lie one past the end. A
    // buffer of 1 has a bit that the count of 0 does not cover.
    const std::pair<ReaderField, Literal> cases[] = {
        {ReadLimit, -1},  {ReadLimit, 11},      {BitCount, -1},          {BitCount, 32},
        {BitBuffer, 1},   {SourcePosition, -1}, {SourcePosition, 3},     {SourceLimit, -1},
        {SourceLimit, 3}, {Flags, nil},         {Output, zeroWords(10)},
    };
    for (const auto& [field, value] : cases) {
        const Handle reader = make(readerOf(zeroBytes(10), 0, {0, 0}));
        reader.set(field, value);
        EXPECT_EQ(inflate(reader), failure) << static_cast<int>(field) << ": " << value;
    }
}

TEST_P(Inflating, TheCrcNeedsARangeOfAtLeastOneByte) {
    const char* const text = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(call("primitiveUpdateGZipCrc32", nil, 0xFFFFFFFF, 1, 43, text), ~0x414FA339U);
    // Positions count from 1 and include the last, so 0 and 44 lie outside the 43 bytes, and 2 to
    // 1 is empty.
    for (const auto& [start, stop] : {std::pair{0, 1}, {2, 1}, {1, 44}})
        EXPECT_EQ(call("primitiveUpdateGZipCrc32", nil, 0, start, stop, text), failure);
}

}  // namespace
}  // namespace gorvel::test
