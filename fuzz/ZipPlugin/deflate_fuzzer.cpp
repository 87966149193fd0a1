// The image's deflater in any state, given to the three primitives of deflating in any order, with damage to
// any of its state between them: the window and the end of its data, the hash heads and chains, the running
// hash, the scan position, the buffers and their counts, the frequencies, the trees and the writer's pending
// bits.
//
// All objects lie in one heap, where the address sanitizer sees no border between them. So each call is
// followed by a check of every object that it may not write, and each input by a check of the heap. What a
// primitive answers must be true of the window: literals are its bytes, matches repeat what lies behind them.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "tests/plugins/ZipPlugin/streams.h"
#include "tests/support/heap_check.h"

namespace gorvel::test {
namespace {

constexpr size_t TableSize = 32768;
// One less than the 32768 that the deflate format allows; deflate() holds the scanner to this
// stricter limit.
constexpr int FarthestDistance = 32767;

// The first length and distance of each code, from RFC 1951.
constexpr int LengthBases[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int DistanceBases[] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                 33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
// Symbols 0 to 255 are literal bytes and 256 ends a block, so the shortest match, of length 3,
// counts under 257.
constexpr uint32_t FirstLengthCode = 257;

// Finds the last base that is not above the value. Length 12 lies between the bases 11 and 13 and
// gives index 8. The value must be at least the first base, or the subtraction would wrap.
size_t codeFor(std::span<const int> bases, int value) {
    return std::ranges::upper_bound(bases, value) - bases.begin() - 1;
}

// Whether nothing but the elements from `first` up to `end` differs.
template <class T>
bool differsOnlyBetween(const Literal& old, const std::vector<T>& now, int64_t first, int64_t end) {
    // The new elements of the range are copied over the old ones, so any difference that remains
    // lies outside it.
    std::vector<T> expected = old.elements<T>();
    std::copy(now.begin() + first, now.begin() + end, expected.begin() + first);
    return expected == now;
}

// Aborting is what the fuzzer records as a finding; the text tells which rule was broken.
void check(bool holds, const char* what) {
    if (holds) return;
    std::cerr << what << "\n";
    std::abort();
}

// One window, one writer and two trees that live through a whole input. Steps drawn from the input
// call primitives on them or damage them, and whatever a step leaves behind is what the next one
// meets. The checks therefore compare with a snapshot taken just before each call, not with an
// expected state of the whole session.
class Session {
public:
    explicit Session(FuzzedDataProvider& input) : input_(input) {
        // Between 1 and 300 entries, few enough that a scan often stops because the buffers are
        // full.
        const size_t capacity = 1 + below(300);
        // text() also sets size_, on which number() and the later steps depend.
        window_ = Machine::make(windowOver(text(), capacity));
        // One writer in four gets room for at most 7 bytes, so that sending runs out of space.
        writer_ = Machine::make(writerOf(below(4) == 0 ? below(8) : below(400)));
        literalTree_ = Machine::make(treeOf(fixedLiteralLengths()));
        distanceTree_ = Machine::make(treeOf(fixedDistanceLengths()));
        // These keep the fields' values and not the contents of the arrays they refer to.
        firstWindowFields_ = fieldsOf(window_);
        firstWriterFields_ = fieldsOf(writer_);
    }

    void run() {
        // Rebasing goes over whole tables, so it comes seldom.
        constexpr int Deflate = 7, Send = 11, Rebase = 12, Damage = 14, ChangeTree = 16, StartAgain = 18;
        // Each step draws at least once, which uses up input and ends the loop.
        while (input_.remaining_bytes() > 0) {
            // The limits are cumulative: of 20 values, 0 to 6 scan, 7 to 10 send, 11 rebases, 12
            // and 13 damage, 14 and 15 change a tree, 16 and 17 start again. The last two mostly
            // reset the entry count, so that full buffers can be filled again.
            const int step = below(20);
            if (step < Deflate)
                deflate();
            else if (step < Send)
                send();
            else if (step < Rebase)
                rebase();
            else if (step < Damage)
                damage();
            else if (step < ChangeTree)
                changeTree();
            else if (step < StartAgain)
                startAgain();
            else
                window_.set(WindowField::EntryCount, below(4) == 0 ? number() : 0);
        }
    }

private:
    // The limit must be at least 1, or the range would be empty. Once the input is used up the
    // answer is 0.
    int below(int limit) { return input_.ConsumeIntegralInRange(0, limit - 1); }
    // True once in 16 draws, and also whenever the input has run out, because below() then gives
    // 0.
    bool rarely() { return below(16) == 0; }

    // Mostly near the window's positions.
    int32_t number() {
        if (rarely())
            return input_.PickValueInArray({MinSmallInteger, MaxSmallInteger, -1, 32767, 32768, 65535});
        // From 3 before the window to a few beyond its end: with 100 bytes, -3 to 104.
        return below(static_cast<int>(size_) + 8) - 3;
    }

    // Bytes of the input, runs, and copies of what came before.
    Bytes text() {
        Bytes bytes;
        const size_t size = below(4) == 0 ? below(1500) : below(300);
        while (bytes.size() < size && input_.remaining_bytes() > 0) {
            // A quarter of the pieces are single bytes, a quarter runs and half copies; the first
            // piece is a single byte, as the others need something to repeat.
            const int kind = below(4);
            if (kind == 0 || bytes.empty()) {
                bytes.push_back(input_.ConsumeIntegral<uint8_t>());
            } else if (kind == 1) {
                // A run gives matches at distance 1, which overlap the bytes they produce.
                bytes.insert(bytes.end(), 1 + below(300), bytes.back());
            } else {
                const size_t from = below(static_cast<int>(bytes.size()));
                const size_t length = std::min<size_t>(3 + below(260), bytes.size() - from);
                bytes.insert(bytes.end(), bytes.begin() + from, bytes.begin() + from + length);
            }
        }
        // The last piece may overshoot the size, and an input that ends early may fall short of
        // it; the smaller of the two stands.
        bytes.resize(std::min(bytes.size(), size));
        // Now and then the bytes come again from further back than a short match may reach.
        if (rarely()) {
            const Bytes near = bytes;
            // The filler puts the second copy 9000 bytes plus the length of the text behind the
            // first.
            for (uint32_t i = 0; i < 9000; ++i) bytes.push_back(static_cast<uint8_t>(i * 167 + (i >> 7)));
            bytes.insert(bytes.end(), near.begin(), near.end());
        }
        // Taken last, so that it counts the filler and the second copy too.
        size_ = bytes.size();
        return bytes;
    }

    // Values of the wrong class, the wrong size or both, as well as a fresh table of the right
    // size that has forgotten all positions. The arrays of random size may be empty.
    Literal junk() {
        switch (below(6)) {
        case 0: return nil;
        case 1: return zeroWords(TableSize);
        case 2: return zeroWords(below(400));
        case 3: return zeroBytes(below(400));
        default: return number();
        }
    }

    Handle field(WindowField index) const { return window_[index]; }
    // Damage may have put anything in the field, so class and size are both tested before a word
    // is written in place.
    static bool isTable(const Handle& table) {
        return table.className() == "WordArray" && table.size() == TableSize;
    }

    // ---- Scanning

    void deflate() {
        // Handles suffice for the numbers among the fields, but the arrays are changed in place,
        // so their contents are copied as literals before the call.
        const std::vector<Handle> before = fieldsOf(window_);
        const Literal bytes = field(WindowField::Window).literal();
        const Literal literals = field(WindowField::Literals).literal();
        const Literal distances = field(WindowField::Distances).literal();
        const Literal literalFrequencies = field(WindowField::LiteralFrequencies).literal();
        const Literal distanceFrequencies = field(WindowField::DistanceFrequencies).literal();
        // Mostly a stretch ahead of the position and within the window, as the image asks for.
        const Handle start = field(WindowField::Position);
        // The position itself may be damaged, and only a small integer can be reckoned with.
        const bool isAhead = start.className() == "SmallInteger" && below(4) != 0;
        // The last index is one less than the size; now and then it is the size itself, one too
        // far.
        const auto lastInWindow = static_cast<int32_t>(size_) - (rarely() ? 0 : 1);
        // From 2 before the position to 597 after it, cut at the end of the window. With 100
        // bytes, position 90 and a draw of 50, the sum 138 becomes 99.
        const int32_t lastIndex =
            isAhead ? std::min(static_cast<int32_t>(start.integer()) + below(600) - 2, lastInWindow)
                    : number();
        const int32_t chainLength =
            rarely() ? input_.PickValueInArray({MaxSmallInteger, 4096, 0, -5}) : below(12);
        const int32_t goodMatch = rarely() ? input_.PickValueInArray({-1, 300, MaxSmallInteger}) : below(260);

        const Handle answer =
            Machine::callIn("ZipPlugin", "primitiveDeflateBlock", window_, lastIndex, chainLength, goodMatch);
        // This must hold for refused and accepted calls alike, so it comes before the two part.
        check(field(WindowField::Window) == bytes, "the window changed");
        if (answer.failed()) return check(fieldsOf(window_) == before, "a refused scan moved on");

        // These fields are read as integers only after an accepted call, since damage may have
        // left nil or an array in them.
        const int64_t from = before[fieldNumber(WindowField::Position)].integer();
        const int64_t firstEntry = before[fieldNumber(WindowField::EntryCount)].integer();
        const int64_t lastEntry = field(WindowField::EntryCount).integer();
        const size_t capacity = literals.data().size();
        check(firstEntry <= lastEntry, "entries were lost");
        // True means that the scan had something to do and the buffers are now full. If the last
        // index lies before the position the answer is false, even with full buffers.
        check(answer == (lastIndex >= from && static_cast<size_t>(lastEntry) == capacity),
              "the wrong answer");

        // Entries tell how the scan went from one position to the next.
        const std::span<const uint8_t> window = bytes.data();
        const int64_t dataEnd = field(WindowField::DataEnd).integer();
        check(dataEnd <= std::ssize(window), "data beyond the window");
        const std::vector<uint8_t> newLiterals = field(WindowField::Literals).elements();
        const std::vector<uint32_t> newDistances = field(WindowField::Distances).elements<uint32_t>();
        // The counts start from the frequencies before the call, the replay below adds each new
        // entry, and the sums must equal what the primitive left.
        std::vector<uint32_t> literalCounts = literalFrequencies.elements<uint32_t>();
        std::vector<uint32_t> distanceCounts = distanceFrequencies.elements<uint32_t>();
        // The replay starts where the scan did and moves on by 1 for a literal and by its length
        // for a match, so a wrong entry also misplaces those that follow.
        int64_t position = from;
        int64_t matches = 0;
        for (int64_t entry = firstEntry; entry < lastEntry; ++entry) {
            const int64_t distance = newDistances[entry];
            // Tested before the window is read at this position.
            check(position >= 0 && position < std::ssize(window), "an entry beyond the window");
            // A distance of 0 marks a literal, as no match can have it.
            if (distance == 0) {
                check(newLiterals[entry] == window[position], "a literal that is not the window's");
                ++literalCounts[newLiterals[entry]];
                ++position;
                continue;
            }
            // The byte holds the length less 3, so 0 to 255 stand for 3 to 258.
            const int length = newLiterals[entry] + 3;
            // A distance no greater than the position keeps the source index below from going
            // negative.
            check(distance <= FarthestDistance && distance <= position, "a match from before the window");
            check(position + length <= dataEnd, "a match beyond the data");
            // Source and target may overlap: at distance 1 and length 10, each byte must equal the
            // one before it.
            for (int i = 0; i < length; ++i)
                check(window[position + i] == window[position - distance + i],
                      "a match that does not repeat");
            // A match counts once in each table: length 12 and distance 6 add to literal symbol
            // 257 + 8 = 265 and to distance symbol 4.
            ++literalCounts[FirstLengthCode + codeFor(LengthBases, length)];
            ++distanceCounts[codeFor(DistanceBases, static_cast<int>(distance))];
            ++matches;
            position += length;
        }
        // Covers both a scan that moved further than its entries tell and one that stopped short.
        check(position == field(WindowField::Position).integer(), "entries that do not lead to the position");
        check(field(WindowField::MatchCount).integer() ==
                  before[fieldNumber(WindowField::MatchCount)].integer() + matches,
              "the wrong count of matches");
        check(field(WindowField::LiteralFrequencies) == literalCounts, "the wrong literal frequencies");
        check(field(WindowField::DistanceFrequencies) == distanceCounts, "the wrong distance frequencies");
        // Entries from before this scan are still waiting to be sent, so they must stay as they
        // were, and so must the unused slots behind the new ones.
        check(differsOnlyBetween(literals, newLiterals, firstEntry, lastEntry) &&
                  differsOnlyBetween(distances, newDistances, firstEntry, lastEntry),
              "a stray entry");
    }

    static std::vector<Handle> fieldsOf(const Handle& object) {
        std::vector<Handle> fields;
        for (size_t i = 0; i < object.size(); ++i) fields.push_back(object[i]);
        return fields;
    }

    void rebase() {
        // After damage this may be no table at all, or one of another size; words of any size must
        // be accepted and anything else refused.
        const Handle table = field(input_.ConsumeBool() ? WindowField::HashHeads : WindowField::HashChain);
        const int32_t delta = rarely() ? number() : input_.PickValueInArray({0, 1, 32768, 65536, -1});
        const bool isWords = table.className() == "WordArray";
        // Copied and compared as whole ranges, which is much quicker here than word by word; a table of no
        // words is an empty range like any other.
        std::vector<int32_t> expected = isWords ? table.elements<int32_t>() : std::vector<int32_t>{};
        // Positions below the delta become 0 and the others move down: with 32768, 100 gives 0 and
        // 40000 gives 7232. The subtraction is unsigned because a negative delta could overflow a
        // signed one.
        for (int32_t& word : expected)
            word = word < delta ? 0 : static_cast<int32_t>(static_cast<uint32_t>(word) - delta);
        const Handle answer =
            Machine::callIn("ZipPlugin", "primitiveDeflateUpdateHashTable", 7, table, delta);
        // The receiver is simply the number 7, which a successful call answers.
        check(answer == (isWords ? Literal{7} : failure), "a table refused or taken wrongly");
        if (isWords) check(std::ranges::equal(expected, table.body<int32_t>()), "positions rebased wrongly");
    }

    // ---- Sending

    void send() {
        const Handle literalBuffer = field(WindowField::Literals);
        const Handle distanceBuffer = field(WindowField::Distances);
        const int32_t entries = number();
        // Mostly from 0 to the number of entries; the maximum keeps the limit at 1 or more when
        // that number is negative.
        const int32_t first = rarely() ? number() : below(std::max(entries, 0) + 1);
        const Handle literals = Machine::make(instanceOf("ReadStream", {literalBuffer, first, entries}));
        const Handle distances = Machine::make(instanceOf("ReadStream", {distanceBuffer, first, entries}));
        // Gives the two streams different ends, though they are meant to run in step.
        if (rarely()) distances.set(StreamField::ReadLimit, number());
        const Literal writerBefore = writer_.literal();
        const Literal streamsBefore[] = {literals.literal(), distances.literal()};
        // The contents are copied, because handles to the same objects would show any change on
        // both sides.
        const Literal readOnly[] = {literalTree_.literal(), distanceTree_.literal(), literalBuffer.literal(),
                                    distanceBuffer.literal()};

        const Handle answer = Machine::callIn("ZipPlugin", "primitiveZipSendBlock", writer_, literals,
                                              distances, literalTree_, distanceTree_);
        const Handle readOnlyNow[] = {literalTree_, distanceTree_, literalBuffer, distanceBuffer};
        for (size_t i = 0; i < std::size(readOnly); ++i)
            check(readOnlyNow[i] == readOnly[i], "the entries or the trees changed");
        // Returning here also keeps the code below from reading a damaged output as bytes.
        if (writerBefore[0].kind() != Literal::Kind::Bytes)
            return check(answer.failed(), "no output, yet sent");
        const std::vector<uint8_t> output = writer_[WriterField::Output].elements();
        const std::span<const uint8_t> oldOutput = writerBefore[0].data();
        if (answer.failed()) {
            check(literals == streamsBefore[0] && distances == streamsBefore[1], "a refusal moved a stream");
            for (const WriterField each :
                 {WriterField::Position, WriterField::BitBuffer, WriterField::BitCount})
                check(writer_[each] == writerBefore[fieldNumber(each)], "a refusal changed the writer");
            // Only bytes ahead of the old position must survive a refusal: at position 10 of 400,
            // the first 10. If the position was not an integer the whole output must be unchanged,
            // and the clamp keeps one outside the output from leading the comparison astray.
            const int64_t start = std::clamp<int64_t>(writerBefore[1].kind() == Literal::Kind::SmallInteger
                                                          ? writerBefore[1].integer()
                                                          : static_cast<int64_t>(output.size()),
                                                      0, static_cast<int64_t>(output.size()));
            check(std::equal(output.begin(), output.begin() + start, oldOutput.begin()),
                  "a refusal wrote early");
            return;
        }

        const int64_t start = writerBefore[1].integer();
        const int64_t end = writer_[WriterField::Position].integer();
        // New bytes may lie only from the old position up to the new one.
        check(start <= end && std::equal(output.begin(), output.begin() + start, oldOutput.begin()) &&
                  std::equal(output.begin() + end, output.end(), oldOutput.begin() + end),
              "bytes written outside the new ones");
        check(writer_[WriterField::BitCount].integer() < 32, "too many pending bits");
        // Sending may stop before the last entry, but both streams must then have moved equally
        // far.
        const int64_t sent = literals[StreamField::Position].integer() - first;
        check(distances[StreamField::Position] == first + sent && sent >= 0 && first + sent <= entries,
              "streams that do not agree");
        int64_t byteCount = 0;
        const std::vector<uint8_t> bytes = literalBuffer.elements();
        const std::vector<uint32_t> words = distanceBuffer.elements<uint32_t>();
        // A literal stands for 1 byte and a match for its stored length plus 3, so a literal and a
        // match stored as 5 make 1 + 8 = 9.
        for (int64_t i = first; i < first + sent; ++i) byteCount += words[i] == 0 ? 1 : bytes[i] + 3;
        check(answer == byteCount, "the wrong count of bytes");
    }

    // Codes that are too wide for their lengths, lengths that are too long, and trees that are too short.
    void changeTree() {
        const bool isLiteral = input_.ConsumeBool();
        Words lengths = isLiteral ? fixedLiteralLengths() : fixedDistanceLengths();
        Literal tree = treeOf(lengths);
        // Element 1 holds the codes and element 0 their lengths. The codes stay those of the fixed
        // tree, so changing a length alone makes the two disagree.
        Words changed = tree[1].elements<uint32_t>();
        if (below(2) == 0) {
            // Both arrays are cut to the same size, possibly to nothing, so that symbols beyond it
            // have no code.
            lengths.resize(below(static_cast<int>(lengths.size()) + 1));
            changed.resize(lengths.size());
        } else {
            // Changes one to four symbols. Lengths mostly run from 0 to 17, two more than the 15
            // bits that deflate allows.
            for (int count = below(4); count >= 0; --count) {
                const size_t symbol = below(static_cast<int>(lengths.size()));
                lengths[symbol] = rarely() ? input_.ConsumeIntegral<uint32_t>() : below(18);
            }
        }
        // Now and then the codes are replaced by fewer than 30 zeros, whatever the number of
        // lengths.
        tree = instanceOf("Tree", {lengths, rarely() ? Literal{zeroWords(below(30))} : Literal{changed}});
        (isLiteral ? literalTree_ : distanceTree_) = Machine::make(tree);
    }

    // ---- Damage, and its end

    // With the fields that the session began with, and the tables and buffers as they are now, from a
    // position that is often behind what the tables hold.
    void startAgain() {
        for (size_t i = 0; i < firstWindowFields_.size(); ++i) window_.set(i, firstWindowFields_[i]);
        for (size_t i = 0; i < firstWriterFields_.size(); ++i) writer_.set(i, firstWriterFields_[i]);
        // Must follow the loop, which would put the first position back over it.
        window_.set(WindowField::Position, below(static_cast<int>(size_) + 1));
    }

    void damage() {
        // In turn: any of the first 15 window fields gets junk, one word of a hash table changes
        // in place, a field of the writer changes, or a number field of the window gets a
        // plausible but wrong number.
        switch (below(4)) {
        case 0: window_.set(below(15), junk()); break;
        case 1: {
            const Handle table =
                field(input_.ConsumeBool() ? WindowField::HashHeads : WindowField::HashChain);
            if (!isTable(table)) break;
            const uint32_t value =
                rarely() ? input_.ConsumeIntegral<uint32_t>() : static_cast<uint32_t>(number());
            // Such a word mostly names a position in or near the window, which is harder to tell
            // from a true one than a wild value.
            table.body<uint32_t>()[below(static_cast<int>(TableSize))] = value;
            break;
        }
        case 2:
            writer_.set(input_.PickValueInArray({0, 1, 4, 5}), below(4) == 0 ? junk() : Literal{number()});
            break;
        default:
            window_.set(
                input_.PickValueInArray({WindowField::DataEnd, WindowField::Hash, WindowField::Position,
                                         WindowField::EntryCount, WindowField::MatchCount}),
                number());
        }
    }

    // Refers to the caller's provider, which must outlive the session.
    FuzzedDataProvider& input_;
    // The length of the text as first made. Damage to the window does not change it, so it may
    // differ from what the window then holds.
    size_t size_ = 0;
    Handle window_;
    Handle writer_;
    Handle literalTree_;
    Handle distanceTree_;
    std::vector<Handle> firstWindowFields_;
    std::vector<Handle> firstWriterFields_;
};

}  // namespace
}  // namespace gorvel::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gorvel::test;
    static const Machine machine{"ZipPlugin"};
    FuzzedDataProvider input{data, size};
    // The session is a temporary, so its handles are gone before the collection that follows.
    Session{input}.run();
    Machine::collectGarbage();
    // Catches a write that hit a neighbouring object or header without failing a check of the
    // session.
    check(heapFault().empty(), "the heap is damaged");
    return 0;
}
