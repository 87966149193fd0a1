// A run opens with a number that holds its length and kind. Words are stored most significant byte first.
#include "run_length.h"

#include <algorithm>
#include <array>

#include "gorvel/numeric.h"

namespace gorvel::misc {
namespace {

// The values are part of the stored form: they are the low two bits of a run's header. The
// compressor never writes Nothing, but expandRuns accepts it.
enum class RunKind : uint32_t { Nothing, RepeatedByte, RepeatedWord, Literal };
constexpr uint32_t RunKindCount = 4;

// A number takes one byte, two, or a marker and a word; its first byte tells which.
constexpr uint32_t FirstTwoByteMarker = 224;
constexpr uint32_t WordMarker = 255;
constexpr uint32_t ByteValues = 256;
// (255 - 224) * 256 = 7936, so 7935 is the largest number in two bytes, stored as 254, 255. First
// byte 255 stays free for the marker.
constexpr uint32_t TwoByteLimit = (WordMarker - FirstTwoByteMarker) * ByteValues;

// The multiplication copies the byte into all four places: 0xAB gives 0xABABABAB.
uint32_t wordOfEqualBytes(uint8_t byte) {
    constexpr uint32_t OnceInEachByte = 0x01010101;
    return byte * OnceInEachByte;
}

// Goes on counting when the bytes are full.
class Writer {
public:
    explicit Writer(std::span<uint8_t> bytes) : bytes_(bytes) {}

    size_t count() const { return count_; }

    // Keeps the low eight bits, which number() and writeRun() rely on when they pass a whole
    // value.
    void byte(uint32_t value) {
        if (count_ < bytes_.size()) bytes_[count_] = static_cast<uint8_t>(value);
        // Counts even what was not stored, so that compressWords can tell afterwards whether
        // everything fitted.
        ++count_;
    }

    void word(uint32_t value) {
        std::array<uint8_t, sizeof value> parts{};
        storeBigEndian32(parts.data(), value);
        for (const uint8_t part : parts) byte(part);
    }

    // 300 becomes 225, 44, since 300 = 1 * 256 + 44. 8000 is past the two-byte limit and becomes
    // 255 and then the word 00 00 1F 40.
    void number(uint32_t value) {
        if (value < FirstTwoByteMarker) {
            byte(value);
        } else if (value < TwoByteLimit) {
            byte(value / ByteValues + FirstTwoByteMarker);
            byte(value);
        } else {
            byte(WordMarker);
            word(value);
        }
    }

    void runHeader(RunKind kind, size_t length) {
        // A literal run of 5 words has the header 5 * 4 + 3 = 23, which takes one byte.
        number(static_cast<uint32_t>(length) * RunKindCount + static_cast<uint32_t>(kind));
    }

private:
    std::span<uint8_t> bytes_;
    size_t count_ = 0;
};

// Reads zeros past the end, and remembers having done so.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : rest_(bytes) {}

    size_t remaining() const { return rest_.size(); }
    bool isCutShort() const { return isCutShort_; }

    uint8_t byte() { return has(1) ? *take(1) : 0; }
    uint32_t word() { return has(sizeof(uint32_t)) ? loadBigEndian32(take(sizeof(uint32_t))) : 0; }

    // The inverse of Writer::number: 225, 44 gives (225 - 224) * 256 + 44 = 300. If the bytes run
    // out, the value means nothing, and the caller must ask isCutShort().
    uint32_t number() {
        const uint32_t first = byte();
        if (first < FirstTwoByteMarker) return first;
        return first == WordMarker ? word() : (first - FirstTwoByteMarker) * ByteValues + byte();
    }

private:
    bool has(size_t count) {
        if (count > rest_.size()) isCutShort_ = true;
        // Once a read has come up short, all later ones answer 0 too, even if they would fit, so
        // one check after several reads is enough.
        return !isCutShort_;
    }

    // Must follow a has(count) that answered true, since subspan may not go past the end.
    const uint8_t* take(size_t count) {
        const uint8_t* first = rest_.data();
        rest_ = rest_.subspan(count);
        return first;
    }

    std::span<const uint8_t> rest_;
    bool isCutShort_ = false;
};

// Writes the run with which the words begin, and answers its length.
size_t writeRun(Writer& writer, std::span<const uint32_t> words) {
    // There must be at least one word. The answer is then at least 1, which is what ends the loop
    // in compressWords.
    const uint32_t first = words.front();
    const size_t repeats =
        std::ranges::find_if(words, [=](uint32_t word) { return word != first; }) - words.begin();
    // Tried first and even for a single word, since one value byte then does the work of four:
    // 0x07070707 is stored as a header and 7.
    if (first == wordOfEqualBytes(static_cast<uint8_t>(first))) {
        writer.runHeader(RunKind::RepeatedByte, repeats);
        writer.byte(first);
        return repeats;
    }
    if (repeats > 1) {
        writer.runHeader(RunKind::RepeatedWord, repeats);
        writer.word(first);
        return repeats;
    }
    // The first two words differ here, so the run has at least one word. It stops before the next
    // pair of equal neighbours, which opens a run of its own: A B C C C gives a literal of 2 and a
    // repeat of 3. Without such a pair it takes all the rest.
    const size_t length = std::ranges::adjacent_find(words) - words.begin();
    writer.runHeader(RunKind::Literal, length);
    for (const uint32_t word : words.first(length)) writer.word(word);
    return length;
}

bool readRun(Reader& reader, RunKind kind, std::span<uint32_t> run) {
    if (kind == RunKind::Literal) {
        // The whole run is checked before any word is stored, so a literal that is cut short
        // writes nothing.
        if (reader.remaining() < run.size_bytes()) return false;
        for (uint32_t& word : run) word = reader.word();
        return true;
    }
    const uint32_t word = kind == RunKind::RepeatedByte ? wordOfEqualBytes(reader.byte()) : reader.word();
    // Asked before the fill, so the zero that stands for missing bytes never reaches the words.
    if (reader.isCutShort()) return false;
    std::ranges::fill(run, word);
    return true;
}

}  // namespace

std::optional<size_t> compressWords(std::span<const uint32_t> words, std::span<uint8_t> bytes) {
    Writer writer{bytes};
    writer.number(static_cast<uint32_t>(words.size()));
    while (!words.empty()) words = words.subspan(writeRun(writer, words));
    // The count went on past the end of the bytes, so a larger one means that the tail was
    // dropped.
    if (writer.count() > bytes.size()) return {};
    return writer.count();
}

bool expandRuns(std::span<const uint8_t> runs, std::span<uint32_t> words) {
    // Running out of bytes between two runs is the normal end. Words that no run has reached by
    // then keep their contents, and the answer is still true.
    for (Reader reader{runs}; reader.remaining() > 0;) {
        const uint32_t header = reader.number();
        // Header 23 gives kind 3, a literal, and length 5.
        const RunKind kind{header % RunKindCount};
        const size_t length = header / RunKindCount;
        // The length must be checked against the words that are left before first(length) is
        // taken. It applies to a run of kind Nothing as well.
        if (reader.isCutShort() || length > words.size()) return false;
        // Such a run has no data after its header and uses up no words, whatever its length.
        if (kind == RunKind::Nothing) continue;
        if (!readRun(reader, kind, words.first(length))) return false;
        words = words.subspan(length);
    }
    return true;
}

}  // namespace gorvel::misc
