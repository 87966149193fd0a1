// Written from RFC 1951, with none of the module's tables.
#include "tests/plugins/ZipPlugin/streams.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <stdexcept>

namespace gorvel::test {
namespace {

constexpr uint32_t EndOfBlock = 256;
// Fills each slot that no code leads to; its top byte also heads a table made from no codes.
constexpr uint32_t BadEntry = 0x3F000000;

template <class... Operands>
Handle callOrThrow(const char* function, const Operands&... operands) {
    Handle answer = Machine::callIn("ZipPlugin", function, operands...);
    if (answer.failed()) throw std::runtime_error{function};
    return answer;
}

// Canonical codes, in the order in which their bits are sent.
Words codesOf(const Words& lengths) {
    Words codes(lengths.size());
    // Codes count up in symbol order within a length and double from one length to the next.
    // Lengths 2, 1, 2 give 10, 0 and 11, stored with the first bit lowest as 1, 0 and 3. A symbol
    // of length 0 keeps code 0, so callers must look at its length.
    for (uint32_t length = 1, code = 0; length <= 15; ++length, code *= 2)
        for (size_t symbol = 0; symbol < lengths.size(); ++symbol) {
            if (lengths[symbol] != length) continue;
            for (uint32_t bit = 0; bit < length; ++bit) codes[symbol] = codes[symbol] * 2 + (code >> bit & 1);
            ++code;
        }
    return codes;
}

// The bits still to be matched, lowest first, how many they are, and the table word that the code
// stands for.
struct Code {
    uint32_t bits, length, leaf;
};

// Appends a level as wide as its shortest code, and answers the link to it.
uint32_t addLevel(Words& table, const std::vector<Code>& codes) {
    if (codes.empty()) return BadEntry;
    // No code is shorter than this, so the subtraction below cannot wrap.
    const uint32_t width = std::ranges::min(codes, {}, &Code::length).length;
    const auto start = static_cast<uint32_t>(table.size());
    // All slots of the level are taken before a deeper level is appended, so that they stay
    // together.
    table.resize(start + (1U << width));
    for (uint32_t bits = 0; bits < 1U << width; ++bits) {
        std::vector<Code> rest;
        for (const Code& code : codes)
            if (code.bits % (1U << width) == bits)
                rest.push_back({code.bits >> width, code.length - width, code.leaf});
        // A lone code with no bits left is a leaf; anything else goes a level deeper, where an
        // empty list gives BadEntry.
        const uint32_t entry = rest.size() == 1 && rest[0].length == 0 ? rest[0].leaf : addLevel(table, rest);
        table[start + bits] = entry;
    }
    // Links count words from 1. With the header in word 0 and a first level of two words, the next
    // level starts at index 3 and its link ends in 4.
    return width << 24 | (start + 1);
}

Words tableOf(const Words& lengths, const Words& leaves) {
    const Words bits = codesOf(lengths);
    std::vector<Code> codes;
    // Symbols without a leaf still take up codes, so the codes were made from all the lengths. The
    // fixed kind has 288 lengths but 286 leaves, and its last two symbols lead to BadEntry.
    for (size_t i = 0; i < std::min(lengths.size(), leaves.size()); ++i)
        if (lengths[i] != 0) codes.push_back({bits[i], lengths[i], leaves[i]});
    Words table(1);
    const uint32_t header = addLevel(table, codes) & 0xFF000000;
    table[0] = header;
    return table;
}

// Reads headers from the very fields that the module uses.
class BlockReader {
public:
    explicit BlockReader(Handle reader) : reader_(std::move(reader)) {}

    int64_t operator[](ReaderField field) const { return reader_[field].integer(); }

    // The state lives in the reader object, so the module goes on from the position that this
    // leaves. Bytes are loaded only as needed: 3 bits with 1 pending load one byte and leave 6.
    uint32_t take(int count) const {
        int64_t buffer = (*this)[ReaderField::BitBuffer];
        int64_t buffered = (*this)[ReaderField::BitCount];
        auto position = static_cast<size_t>((*this)[ReaderField::SourcePosition]);
        const auto source = reader_[ReaderField::Source].body();
        for (; buffered < count; buffered += 8) {
            // No field has changed yet. The bound is the whole source, not SourceLimit, which
            // inflateCodes sets anew from the position.
            if (position == source.size()) throw std::runtime_error{"the stream is cut short"};
            buffer |= source[position++] << buffered;
        }
        reader_.set(ReaderField::BitBuffer, buffer >> count);
        reader_.set(ReaderField::BitCount, buffered - count);
        reader_.set(ReaderField::SourcePosition, position);
        return buffer % (1 << count);
    }

    std::pair<Words, Words> readCodeLengths() const {
        // The lengths of the length symbols come in this order, and those that are not sent stay
        // 0, for unused.
        constexpr int Order[] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        const uint32_t literals = take(5) + 257;
        const uint32_t distances = take(5) + 1;
        Words lengthsOfLengths(std::size(Order));
        for (uint32_t i = 0, count = take(4) + 4; i < count; ++i) lengthsOfLengths[Order[i]] = take(3);
        Words lengths;
        // Both alphabets' lengths form one sequence, so a run can begin in the first and end in
        // the second.
        while (lengths.size() < literals + distances) {
            const uint32_t symbol = readSymbol(lengthsOfLengths);
            // Below 16 a symbol is a length itself; 16 repeats the last one 3 to 6 times, 17
            // writes 3 to 10 zeros, and 18 writes 11 to 138.
            if (symbol < 16)
                lengths.push_back(symbol);
            else if (symbol == 16)
                lengths.insert(lengths.end(), 3 + take(2), lengths.back());
            else
                lengths.insert(lengths.end(), symbol == 17 ? 3 + take(3) : 11 + take(7), 0);
        }
        return {{lengths.begin(), lengths.begin() + literals}, {lengths.begin() + literals, lengths.end()}};
    }

private:
    uint32_t readSymbol(const Words& lengths) const {
        const Words codes = codesOf(lengths);
        for (uint32_t length = 1, bits = 0;; ++length) {
            bits |= take(1) << (length - 1);
            // The length must match too, or a single 0 would be taken for the code 00.
            for (uint32_t symbol = 0; symbol < lengths.size(); ++symbol)
                if (lengths[symbol] == length && codes[symbol] == bits) return symbol;
        }
    }

    Handle reader_;
};

void inflateCodes(const Handle& reader, const std::pair<Words, Words>& lengths, size_t size,
                  const InflateSettings& settings) {
    constexpr int InsideBlock = 2;
    const Literals operands{reader, Machine::make(literalTableOf(lengths.first)),
                            Machine::make(distanceTableOf(lengths.second))};
    const size_t sourceSize = reader[ReaderField::Source].size();
    auto limit = static_cast<size_t>(reader[ReaderField::SourcePosition].integer());
    for (reader.set(ReaderField::Flags, InsideBlock); reader[ReaderField::Flags] == InsideBlock;) {
        const size_t room = reader[ReaderField::Output].size();
        // True if the whole source and the full output were on offer before this round, which then
        // adds nothing. If the block still does not end, further rounds would go on forever.
        const bool isLastChance = limit == sourceSize && room > size;
        limit = std::min(limit + settings.inputStep, sourceSize);
        reader.set(ReaderField::SourceLimit, limit);
        if (room <= size) {
            Bytes output = reader[ReaderField::Output].elements();
            // The module puts off a match that would fill the output exactly, so the largest room
            // is one byte more than the expected size.
            output.resize(std::min(room + settings.outputStep, size + 1));
            reader.set(ReaderField::Output, output);
        }
        if (settings.observer) settings.observer(operands);
        callOrThrow("primitiveInflateDecompressBlock", operands[0], operands[1], operands[2]);
        if (isLastChance && reader[ReaderField::Flags] == InsideBlock) throw std::runtime_error{"no end"};
    }
}

void copyStoredBlock(const Handle& reader) {
    const BlockReader bits{reader};
    // Stored data starts at a byte boundary. The whole buffer is dropped, so fewer than eight bits
    // may be pending.
    bits.take(static_cast<int>(bits[ReaderField::BitCount]));
    const uint32_t count = bits.take(16);
    bits.take(16);
    Bytes output = reader[ReaderField::Output].elements();
    // Cuts off the room that inflateCodes left after the last decoded byte, so that the stored
    // bytes follow directly.
    output.resize(bits[ReaderField::ReadLimit]);
    for (uint32_t i = 0; i < count; ++i) output.push_back(bits.take(8));
    reader.set(ReaderField::Output, output);
    reader.set(ReaderField::ReadLimit, output.size());
}

}  // namespace

Bytes sampleText(size_t size) {
    std::mt19937 random{1};
    std::vector<Bytes> vocabulary(4096);
    for (Bytes& word : vocabulary) {
        word.assign(3 + random() % 8, ' ');
        std::generate(word.begin() + 1, word.end(), [&] { return 'a' + random() % (1 + random() % 26); });
    }
    Bytes text;
    while (text.size() < size) {
        // The range is 2 to 4096 words wide, so the first two words can come up in each draw and
        // the last ones only in the widest.
        const Bytes& word = vocabulary[random() % (2 << random() % 12)];
        text.insert(text.end(), word.begin(), word.end());
        if (random() % 8 == 0) text.push_back(static_cast<uint8_t>(random()));
        // The period is at most 3, which the shortest word has already put in the text. Runs of up
        // to 399 bytes go past the longest match, 258.
        if (random() % 500 == 0)
            for (size_t period = 1 + random() % 3, n = random() % 400; n > 0; --n)
                text.push_back(text[text.size() - period]);
    }
    text.resize(size);
    return text;
}

Bytes textWithFarRepeats(size_t size) {
    constexpr size_t Stretch = 300;
    std::mt19937 random{5};
    Bytes text(size);
    std::ranges::generate(text, [&] { return static_cast<uint8_t>(random()); });
    // The first copy comes from 32767 back; the second, right after it, from 32768 back. Starting
    // at 39768 keeps both sources inside the text, and the condition keeps both copies there.
    for (size_t at = WindowHalf + 7000; at + 2 * Stretch < size; at += 9000) {
        std::copy_n(&text[at - (WindowHalf - 1)], Stretch, &text[at]);
        std::copy_n(&text[at + Stretch - WindowHalf], Stretch, &text[at + Stretch]);
    }
    return text;
}

Words fixedLiteralLengths() {
    // Symbols 286 and 287 never occur in data, but without their lengths the codes of nine bits
    // would shift.
    Words lengths(288, 8);
    std::fill(&lengths[144], &lengths[256], 9);
    std::fill(&lengths[256], &lengths[280], 7);
    return lengths;
}

// Symbols 30 and 31 would take the last two codes, so leaving them out changes no other.
Words fixedDistanceLengths() { return Words(30, 5); }

Literal windowOver(const Bytes& data, size_t capacity) {
    const int hash = data.size() < 2 ? 0 : data[0] << 5 ^ data[1];
    return instanceOf("Deflater",
                      {data, data.size(), nil, nil, zeroWords(32768), zeroWords(32768), hash, 0, nil,
                       zeroBytes(capacity), zeroWords(capacity), zeroWords(286), zeroWords(30), 0, 0});
}

Literal writerOf(size_t room, uint32_t bitBuffer, uint32_t bitCount) {
    return instanceOf("Encoder", {zeroBytes(room), 0, nil, nil, bitBuffer, bitCount});
}

Literal streamOver(const Literal& collection, size_t limit) {
    return instanceOf("ReadStream", {collection, 0, limit});
}

Literal treeOf(const Words& lengths) { return instanceOf("Tree", {lengths, codesOf(lengths)}); }

Literal readerOf(const Literal& output, size_t produced, const Bytes& source) {
    return instanceOf("Inflater", {output, nil, produced, 7, 0, 0, source, 0, source.size()});
}

Words literalTableOf(const Words& lengths) {
    Words leaves(EndOfBlock + 1);
    std::iota(leaves.begin(), leaves.end(), 0);
    for (uint32_t i = 0, base = 3; i < 28; ++i) {
        // A leaf carries one more than its number of extra bits, so even a length without any
        // differs from a literal. Step 8 gives 2 << 16 | 11, for lengths 11 and 12.
        const uint32_t extra = i < 4 ? 0 : i / 4 - 1;
        leaves.push_back((extra + 1) << 16 | base);
        base += 1 << extra;
    }
    leaves.push_back(1 << 16 | 258);
    return tableOf(lengths, leaves);
}

Words distanceTableOf(const Words& lengths) {
    Words leaves;
    for (uint32_t i = 0, base = 1; i < 30; ++i) {
        // No literal has to be told apart here, so the number of extra bits stands as it is: step
        // 4 gives 1 << 16 | 5, for distances 5 and 6.
        const uint32_t extra = i < 2 ? 0 : i / 2 - 1;
        leaves.push_back(extra << 16 | base);
        base += 1 << extra;
    }
    return tableOf(lengths, leaves);
}

// The bytes of the data from `offset` on that a window of this size holds, and zeros past the data's end.
Bytes windowBytes(const Bytes& data, int64_t offset, size_t size) {
    Bytes bytes(size);
    const auto count = std::min<int64_t>(std::ssize(data) - offset, std::ssize(bytes));
    std::copy_n(data.begin() + offset, count, bytes.begin());
    return bytes;
}

// Moves the upper half of the window down, fills it from the data, and rebases every position.
void slideWindow(const Handle& window, const Bytes& data, int64_t offset) {
    window.set(WindowField::Window, windowBytes(data, offset, 2 * WindowHalf));
    window.set(WindowField::DataEnd, std::min<int64_t>(std::ssize(data) - offset, 2 * WindowHalf));
    // A position of 65274 becomes 32506, the same byte of the data.
    window.set(WindowField::Position, window[WindowField::Position].integer() - WindowHalf);
    for (const WindowField table : {WindowField::HashHeads, WindowField::HashChain})
        callOrThrow("primitiveDeflateUpdateHashTable", window, window[table], WindowHalf);
}

// Sends the block's entries, and empties it.
void sendEntries(const Handle& window, const Handle& writer, Bytes& stream) {
    const Handle literalTree = Machine::make(treeOf(fixedLiteralLengths()));
    const Handle distanceTree = Machine::make(treeOf(fixedDistanceLengths()));
    const int64_t count = window[WindowField::EntryCount].integer();
    const Handle literals = Machine::make(streamOver(window[WindowField::Literals], count));
    const Handle distances = Machine::make(streamOver(window[WindowField::Distances], count));
    // The module can stop when the output is full, so each round drains it and starts again at its
    // front. The bit buffer is left alone, as the next code goes on from its odd bits.
    for (; literals[StreamField::Position] != count; writer.set(WriterField::Position, 0)) {
        callOrThrow("primitiveZipSendBlock", writer, literals, distances, literalTree, distanceTree);
        const auto written =
            writer[WriterField::Output].body().first(writer[WriterField::Position].integer());
        stream.insert(stream.end(), written.begin(), written.end());
    }
    window.set(WindowField::EntryCount, 0);
}

Bytes deflateWithModule(const Bytes& data, const DeflateSettings& settings) {
    // From the low end: 1 for the last block, then 01 for the fixed kind. It waits in the writer's
    // bit buffer and so goes out before the first code.
    constexpr uint32_t LastBlockFixed = 3;
    // A match found at the last index, and the hashes of its bytes, stay within the data.
    constexpr int64_t Lookahead = 258 + 4;
    const size_t windowSize = settings.slides ? 2 * WindowHalf : data.size();
    const Handle window = Machine::make(windowOver(windowBytes(data, 0, windowSize), settings.capacity));
    window.set(WindowField::DataEnd, std::min(data.size(), windowSize));
    const Handle writer = Machine::make(writerOf(settings.room, LastBlockFixed, 3));
    Bytes stream;
    for (int64_t offset = 0;; offset += WindowHalf, slideWindow(window, data, offset)) {
        const int64_t end = window[WindowField::DataEnd].integer();
        const bool holdsTheRest = offset + end == std::ssize(data);
        // A full window of 65536 bytes is scanned to 65274, and the rest after the slide. Empty
        // data gives -1.
        const int64_t lastIndex = holdsTheRest ? end - 1 : end - Lookahead;
        for (bool isFull = true; isFull;) {
            const int64_t from = window[WindowField::Position].integer();
            isFull = callOrThrow("primitiveDeflateBlock", window, lastIndex, settings.chainLength,
                                 settings.goodMatch) == true;
            // Comes before sendEntries, which sets the count of entries to 0.
            if (settings.observer) settings.observer({window, offset, from, lastIndex});
            sendEntries(window, writer, stream);
        }
        if (holdsTheRest) break;
    }
    // The code that ends the block is seven zeros.
    int64_t buffer = writer[WriterField::BitBuffer].integer();
    // Shifting brings in the zeros. Empty data leaves just the 3 header bits, so 10 bits go out as
    // the bytes 3 and 0.
    for (int64_t bits = writer[WriterField::BitCount].integer() + 7; bits > 0; bits -= 8, buffer >>= 8)
        stream.push_back(static_cast<uint8_t>(buffer));
    return stream;
}

Bytes inflateWithModule(const Bytes& stream, size_t size, const InflateSettings& settings) {
    enum BlockKind { Stored, Fixed };
    const Handle reader = Machine::make(readerOf(Bytes{}, 0, stream));
    const BlockReader bits{reader};
    for (bool isLast = false; !isLast;) {
        isLast = bits.take(1) != 0;
        switch (bits.take(2)) {
        case Stored: copyStoredBlock(reader); break;
        case Fixed:
            inflateCodes(reader, {fixedLiteralLengths(), fixedDistanceLengths()}, size, settings);
            break;
        default: inflateCodes(reader, bits.readCodeLengths(), size, settings);
        }
    }
    Bytes output = reader[ReaderField::Output].elements();
    // The output can have spare room past the last byte produced.
    output.resize(bits[ReaderField::ReadLimit]);
    return output;
}

}  // namespace gorvel::test
