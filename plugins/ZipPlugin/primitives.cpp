// ZipPlugin: the inner loops of deflate and inflate (RFC 1951), and CRC-32. All state lies in the image's
// objects. It is checked as it is read, and written back only after success.
#include "crc32.h"
#include "encode.h"
#include "fields.h"
#include "gorvel/module.h"
#include "inflate.h"
#include "scan.h"

namespace gorvel::zip {
namespace {

// From 0 up to and including the collection's size.
size_t offsetIn(const auto& collection, Value offset) { return offset.smallInteger(0, collection.size()); }

// The upper limit on the count keeps it a valid shift for the 32-bit buffer.
PendingBits readPendingBits(Value buffer, Value count) {
    return {static_cast<uint32_t>(buffer.smallInteger(0)),
            static_cast<uint32_t>(count.smallInteger(0, MaxPendingBits))};
}

// Reads every field without stopping at a bad one, so the caller has to test failed() before it
// uses the state. The tables, entries and tallies are not copied: the state refers to the image's
// own objects.
DeflateWindowState readWindow(const Fields& fields) {
    DeflateWindowState state{};
    state.window = fields[WindowField::Window].bytes();
    state.dataEnd = offsetIn(state.window, fields[WindowField::DataEnd]);
    state.heads = fields[WindowField::HashHeads].wordRecord<HashTable>();
    state.chain = fields[WindowField::HashChain].wordRecord<HashTable>();
    // Any value will do, because hashAt masks the old hash before it serves as an index.
    state.hash = fields[WindowField::Hash].smallInteger();
    state.position = offsetIn(state.window, fields[WindowField::Position]);
    const auto literals = fields[WindowField::Literals].bytes();
    // As many distances as literals, so that one entry count is a valid index into both.
    state.entries = {literals, slice(fields[WindowField::Distances].words(), 1, literals.size())};
    state.literalFrequencies = fields[WindowField::LiteralFrequencies].wordRecord<LiteralTally>();
    state.distanceFrequencies = fields[WindowField::DistanceFrequencies].wordRecord<DistanceTally>();
    state.entryCount = offsetIn(literals, fields[WindowField::EntryCount]);
    // A scan adds at most one match per entry. With that much left free, the new count still fits
    // a small integer.
    state.matchCount = fields[WindowField::MatchCount].smallInteger(0, MaxSmallInteger - literals.size());
    return state;
}

// Answers true if the scan stopped because the entries are full, and false if it got past the last
// index. That includes a last index before the current position, where nothing is scanned.
void primitiveDeflateBlock() {
    const Call call{3};
    const Fields fields = call.receiver().fields();
    DeflateWindowState state = readWindow(fields);
    const int32_t lastIndex = call[0].smallInteger();
    // Neither number needs a range here. Scanner caps the chain length at WindowSpan, and with 0
    // the search still tries one candidate.
    const Effort effort{.chainLength = call[1].smallInteger(), .goodMatch = call[2].smallInteger()};
    if (failed()) return;

    const ScanResult result = deflateScan(state, lastIndex, effort);
    if (!require(result != ScanResult::BadPosition)) return;
    // Only these four are stored, as the scan worked on copies of them. It has changed the hash
    // tables, entries and tallies in place.
    fields.setSmallInteger(WindowField::Hash, static_cast<int32_t>(state.hash));
    fields.setSmallInteger(WindowField::Position, state.position);
    fields.setSmallInteger(WindowField::EntryCount, state.entryCount);
    fields.setSmallInteger(WindowField::MatchCount, state.matchCount);
    call.answerBoolean(result == ScanResult::BlockIsFull);
}

// Changes the table in place, so a bad argument must be caught before the first word is touched.
// With a delta of 32768, position 40000 becomes 7232 and position 100 becomes 0.
void primitiveDeflateUpdateHashTable() {
    const Call call{2};
    const auto positions = call[0].words<int32_t>();
    const int32_t delta = call[1].smallInteger();
    if (failed()) return;
    rebasePositions(positions, delta);
    call.answerReceiver();
}

// The position may equal the output's size, which means no room, but never exceeds it. BitWriter
// relies on this when it subtracts the two without a sign.
ZipBitWriterState readWriter(const Fields& fields) {
    const auto output = fields[WriterField::Output].bytes();
    return {output, offsetIn(output, fields[WriterField::Position]),
            readPendingBits(fields[WriterField::BitBuffer], fields[WriterField::BitCount])};
}

// Both streams must stand at the same place, since entry i is made of the i-th element of each
// slice. A stream's position counts the elements already passed: with position 2 and limit 5,
// elements 3 to 5 are taken.
Entries readUnsentEntries(const Fields& literals, const Fields& distances) {
    const int64_t position = literals[StreamField::Position].smallInteger();
    const int64_t limit = literals[StreamField::ReadLimit].smallInteger();
    require(distances[StreamField::Position].smallInteger() == position);
    require(distances[StreamField::ReadLimit].smallInteger() == limit);
    return {slice(literals[StreamField::Collection].bytes(), position + 1, limit - position),
            slice(distances[StreamField::Collection].words(), position + 1, limit - position)};
}

ZipCodeTable readTree(const Fields& fields) {
    const ZipCodeTable tree{fields[TreeField::BitLengths].words(), fields[TreeField::Codes].words()};
    require(tree.bitLengths.size() == tree.codes.size());
    return tree;
}

// Answers how many bytes of the original data the sent entries stand for, not how many were
// written to the output. If fewer than 5 bytes of output are free, no entry is sent and the answer
// is 0.
void primitiveZipSendBlock() {
    const Call call{4};
    const Fields fields = call.receiver().fields();
    const Fields literals = call[0].fields();
    const Fields distances = call[1].fields();
    ZipBitWriterState state = readWriter(fields);
    const Entries entries = readUnsentEntries(literals, distances);
    const ZipCodeTable literalTree = readTree(call[2].fields());
    const ZipCodeTable distanceTree = readTree(call[3].fields());
    if (failed()) return;

    const auto sent = encodeBlockCodes(state, entries, literalTree, distanceTree);
    if (!require(sent.has_value())) return;
    const Value byteCount = Value::fromSmallInteger(sent->byteCount);
    // Both streams move by the same number of entries, so they still agree at the next call, which
    // resumes at the first unsent entry.
    const size_t firstUnsent = literals[StreamField::Position].smallInteger() + sent->entryCount;
    literals.setSmallInteger(StreamField::Position, firstUnsent);
    distances.setSmallInteger(StreamField::Position, firstUnsent);
    fields.setSmallInteger(WriterField::Position, state.position);
    fields.setSmallInteger(WriterField::BitBuffer, state.pending.buffer);
    fields.setSmallInteger(WriterField::BitCount, state.pending.count);
    call.answer(byteCount);
}

InflateBitReaderState readReader(const Fields& fields) {
    const auto output = fields[ReaderField::Output].bytes();
    const auto source = fields[ReaderField::Source].bytes();
    const PendingBits pending =
        readPendingBits(fields[ReaderField::BitBuffer], fields[ReaderField::BitCount]);
    // Bits above the count would be taken for input that has not been read yet.
    require(pending.buffer >> pending.count == 0);
    // The source ends at its limit, but the position is checked against the whole collection. It
    // can therefore lie beyond the limit, in which case inflateBlockCodes pauses at once.
    return {.output = output,
            .produced = offsetIn(output, fields[ReaderField::ReadLimit]),
            .pending = pending,
            .source = source.first(offsetIn(source, fields[ReaderField::SourceLimit])),
            .consumed = offsetIn(source, fields[ReaderField::SourcePosition])};
}

void primitiveInflateDecompressBlock() {
    constexpr int32_t FlagsKeptAfterBlock = 1;
    const Call call{2};
    const Fields fields = call.receiver().fields();
    InflateBitReaderState state = readReader(fields);
    const int32_t flags = fields[ReaderField::Flags].smallInteger();
    // The tables are taken as they are. Decoder checks each index as it follows a code, and
    // reports an empty table as corrupt.
    const InflateDecodeTable literalTable = call[0].words();
    const InflateDecodeTable distanceTable = call[1].words();
    if (failed()) return;

    const InflateResult result = inflateBlockCodes(state, literalTable, distanceTable);
    if (!require(result != InflateResult::Corrupt)) return;
    // A pause leaves the flags alone, so that the block can be continued, while its end keeps only
    // the lowest bit. The progress below is stored in both cases.
    if (result == InflateResult::Finished)
        fields.setSmallInteger(ReaderField::Flags, flags & FlagsKeptAfterBlock);
    fields.setSmallInteger(ReaderField::ReadLimit, state.produced);
    fields.setSmallInteger(ReaderField::BitBuffer, state.pending.buffer);
    fields.setSmallInteger(ReaderField::BitCount, state.pending.count);
    fields.setSmallInteger(ReaderField::SourcePosition, state.consumed);
    call.answerReceiver();
}

void primitiveUpdateGZipCrc32() {
    const Call call{4};
    const uint32_t crc = call[0].unsigned32();
    const int64_t start = call[1].smallInteger();
    // The stop is inclusive and may not lie before the start, so at least one byte is asked for. A
    // start of 3 and a stop of 5 give three bytes.
    const int64_t stop = call[2].smallInteger(start);
    const auto bytes = slice(call[3].bytes(), start, stop - start + 1);
    if (failed()) return;
    // A CRC can fill all 32 bits, so it is neither read nor answered as a small integer.
    call.answerInteger(updateCrc32(crc, bytes));
}

}  // namespace

// clang-format off
GORVEL_MODULE(ZipPlugin, "ZipPlugin 5 September 2002 (i)",
    GORVEL_ROW(primitiveDeflateBlock),
    GORVEL_ROW(primitiveDeflateUpdateHashTable),
    GORVEL_ROW(primitiveZipSendBlock),
    GORVEL_ROW(primitiveInflateDecompressBlock),
    GORVEL_ROW(primitiveUpdateGZipCrc32))
// clang-format on

}  // namespace gorvel::zip
