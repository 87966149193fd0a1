/*
 * Checks the deflate primitives for finding matches, moving hash tables and sending coded blocks.
 * ModelScan finds matches by plain search, and its entries must equal those the module leaves in
 * its window, both for one scan and for a text whose window slides. The sliding test also inflates
 * the result again. Sending is checked on writers down to the last bit, and windows, trees and
 * writers with one bad part must be refused.
 */
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <tuple>

#include "tests/plugins/ZipPlugin/streams.h"
#include "tests/support/module_test.h"

namespace gorvel::test {
namespace {

// Each is a literal and 0, or a length and a distance.
using Entries = std::vector<std::pair<int, int>>;

// One scan, in positions of the whole text: from `from` to `last`, with matches up to `end`. The bytes before
// `floor` have left the window.
struct ModelStep {
    int floor = 0;
    int from = 0;
    int last;
    int end;
    // The scan stops once it has this many entries, as it does when a block is full.
    size_t room = SIZE_MAX;
};

// Compares every earlier position with the same hash, newest first, and keeps no chains. Answers the entries
// and the next position.
class ModelScan {
public:
    // Positions are added in ascending order, which the binary search in longest() needs. The text
    // is kept by reference and must outlive the model.
    ModelScan(const Bytes& text, int chainLength, int goodMatch)
        : text_(text), chainLength_(chainLength), goodMatch_(goodMatch), positionsByHash_(32768) {
        for (int p = 0; p < std::ssize(text); ++p) positionsByHash_[hashAt(p)].push_back(p);
    }

    // Puts off a match if the next position has a longer one: with 4 bytes at p and 5 at p + 1, it
    // enters the byte at p as a literal and then the match of 5. A start value of {2, 0} means no
    // match, as only 3 bytes or more count. `last` limits where an entry begins, so the position
    // answered may lie beyond it.
    std::pair<Entries, int> scan(const ModelStep& step) const {
        Entries entries;
        int p = step.from;
        std::pair current = longest(step, p, {2, 0});
        while (p <= step.last && entries.size() < step.room) {
            // With the current match as the one to beat, this is longer or the same match again.
            const auto next = longest(step, p + 1, current);
            const bool isLiteral = current.first < 3 || next.first > current.first;
            entries.push_back(isLiteral ? std::pair<int, int>{text_[p], 0} : current);
            p += isLiteral ? 1 : current.first;
            current = isLiteral ? next : longest(step, p, {2, 0});
        }
        return {entries, p};
    }

private:
    int byteAt(int p) const { return p < std::ssize(text_) ? text_[p] : 0; }
    // The mask drops the top three bits of the first byte, so "Abc" and "abc" share a hash. A
    // candidate therefore still has to be compared byte by byte.
    int hashAt(int p) const { return (byteAt(p) << 10 ^ byteAt(p + 1) << 5 ^ byteAt(p + 2)) & 32767; }

    // The earlier position may run on past p, so a match can overlap itself: a run of one byte
    // matches at distance 1.
    int lengthAt(const ModelStep& step, int p, int c) const {
        int length = 0;
        while (length < 258 && p + length < step.end && text_[c + length] == text_[p + length]) ++length;
        return length;
    }

    std::pair<int, int> longest(const ModelStep& step, int p, std::pair<int, int> best) const {
        const auto& same = positionsByHash_[hashAt(p)];
        std::vector<int> candidates;
        // Walks back from p, newest first, and leaves out p itself, the floor and anything 32768
        // or more away.
        for (auto c = std::ranges::lower_bound(same, p); c != same.begin() && *(c - 1) > step.floor;)
            if (p - *--c < 32768) candidates.push_back(*c);
        // The first position of the window also stands for none, so it is tried as the head of a chain and
        // only so.
        if (candidates.empty() && step.floor < p && p - step.floor < 32768) candidates.push_back(step.floor);
        if (candidates.size() > static_cast<size_t>(chainLength_)) candidates.resize(chainLength_);
        for (const int c : candidates) {
            const int length = lengthAt(step, p, c);
            // Only a longer match replaces the best, so the nearest of equal ones wins. Three
            // bytes from more than 8192 back are not taken.
            if (length <= best.first || (length == 3 && p - c > 8192)) continue;
            best = {length, p - c};
            // With a goodMatch of 258 this never ends the search, since no match is longer.
            if (length > goodMatch_) break;
        }
        return best;
    }

    const Bytes& text_;
    int chainLength_;
    int goodMatch_;
    std::vector<std::vector<int>> positionsByHash_;
};

struct Deflating : ModuleTest {
    Deflating() : ModuleTest("ZipPlugin") {}

    static Entries entriesOf(const Handle& window) {
        Entries entries;
        const Bytes literals = window[WindowField::Literals].elements();
        const auto distances = window[WindowField::Distances].elements<int>();
        // A match is stored as its length less 3, so 258 is held as 255; a distance of 0 marks a
        // literal.
        for (int i = 0, count = window[WindowField::EntryCount].integer(); i < count; ++i)
            entries.emplace_back(literals[i] + (distances[i] != 0 ? 3 : 0), distances[i]);
        return entries;
    }

    // Both streams are given the number of literals as their size, so passing fewer distances
    // makes a stream that claims more than it holds.
    Handle send(const Handle& writer, const Bytes& literals, const Words& distances,
                const Literal& literalTree = treeOf(fixedLiteralLengths()),
                const Literal& distanceTree = treeOf(fixedDistanceLengths())) const {
        return call("primitiveZipSendBlock", writer, streamOver(literals, literals.size()),
                    streamOver(distances, literals.size()), literalTree, distanceTree);
    }
};
GORVEL_RUN_BOTH_WAYS(Deflating);

TEST_P(Deflating, FindsTheMatchesThatAPlainSearchDoes) {
    // The first bytes come back after a shorter match with the same hash, whose chain ends before them.
    const std::string_view firstBytesAgain = "abcdefgh0123456789abcQ9876543210abcdefgh!!!!!!!!!!";
    const std::tuple<Bytes, int, int> cases[] = {
        {sampleText(12010), 4096, 258},
        {sampleText(3010), 1, 258},
        {sampleText(3010), 8, 5},
        {{firstBytesAgain.begin(), firstBytesAgain.end()}, 8, 258},
    };
    for (const auto& [text, chainLength, goodMatch] : cases) {
        // Ten bytes of text lie beyond the data. They still enter the hashes of the last
        // positions, but no match may run into them.
        const int end = static_cast<int>(text.size()) - 10;
        const Handle window = make(windowOver(text, end));
        window.set(WindowField::DataEnd, end);
        EXPECT_EQ(call("primitiveDeflateBlock", window, end - 1, chainLength, goodMatch), false);
        EXPECT_EQ(entriesOf(window),
                  ModelScan(text, chainLength, goodMatch).scan({.last = end - 1, .end = end}).first);
    }
}

TEST_P(Deflating, FindsTheSameMatchesWhileTheWindowSlides) {
    struct Case {
        Bytes text;
        DeflateSettings settings;
        bool reachesFarthest = false;
    };
    const Case cases[] = {
        {sampleText(200000), {.capacity = 5000, .slides = true}},
        {sampleText(120000), {.capacity = 16384, .chainLength = 4096, .goodMatch = 258, .slides = true}},
        {textWithFarRepeats(150000), {.capacity = 7000, .slides = true}, true},
    };
    for (const Case& testCase : cases) {
        const Bytes& text = testCase.text;
        DeflateSettings settings = testCase.settings;
        const ModelScan model{text, settings.chainLength, settings.goodMatch};
        int farthest = 0;
        int acrossSlides = 0;
        settings.observer = [&](const ScanStep& step) {
            // The module counts from the start of its window and the model from the start of the
            // text; the offset turns one into the other.
            const int offset = static_cast<int>(step.offset);
            const int end = offset + static_cast<int>(step.window[WindowField::DataEnd].integer());
            const auto [entries, next] = model.scan({.floor = offset,
                                                     .from = offset + static_cast<int>(step.from),
                                                     .last = offset + static_cast<int>(step.lastIndex),
                                                     .end = end,
                                                     .room = settings.capacity});
            ASSERT_EQ(entriesOf(step.window), entries) << "from " << offset + step.from;
            ASSERT_EQ(offset + step.window[WindowField::Position].integer(), next);
            for (int p = offset + static_cast<int>(step.from); const auto& [length, distance] : entries) {
                farthest = std::max(farthest, distance);
                // From a position that was hashed before the last slide.
                if (offset > 0 && p - distance < offset + WindowHalf) ++acrossSlides;
                p += distance == 0 ? 1 : length;
            }
        };
        const Bytes stream = deflateWithModule(text, settings);
        EXPECT_TRUE(inflateWithModule(stream, text.size()) == text);
        // Makes sure the text really led to matches that depend on tables moved by a slide.
        EXPECT_GT(acrossSlides, 0);
        if (testCase.reachesFarthest) {
            EXPECT_EQ(farthest, WindowHalf - 1);
        }
        if (collectsAtEveryAllocation()) break;
    }
}

TEST_P(Deflating, CountsCodesAndStopsWhenTheBlockIsFull) {
    const Handle window = make(windowOver(Bytes(600, 'a'), 3));
    EXPECT_EQ(call("primitiveDeflateBlock", window, -1, 8, 258), false);
    // The first round fills the three entries, covering 1 + 258 + 258 = 517 bytes. The second
    // finds the block full and must change neither the entries nor the counts.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(call("primitiveDeflateBlock", window, 599, 8, 258), true);
        EXPECT_EQ(entriesOf(window), (Entries{{'a', 0}, {258, 1}, {258, 1}}));
        EXPECT_EQ(window[WindowField::Position], 517);
        EXPECT_EQ(window[WindowField::MatchCount], 2);
    }
    Words frequencies(286);
    frequencies['a'] = 1;
    // Length 258 has code 285, and distance 1 has code 0.
    frequencies[285] = 2;
    EXPECT_EQ(window[WindowField::LiteralFrequencies], frequencies);
    EXPECT_EQ(window[WindowField::DistanceFrequencies].body<uint32_t>()[0], 2U);
}

TEST_P(Deflating, RefusesAWindowThatIsOutOfOrder) {
    const std::pair<WindowField, Literal> cases[] = {
        {WindowField::Window, zeroWords(100)},
        {WindowField::DataEnd, 101},
        {WindowField::Position, -1},
        {WindowField::Position, 101},
        {WindowField::HashHeads, zeroWords(32767)},
        {WindowField::HashHeads, Words(32768, -5)},
        {WindowField::Distances, zeroWords(49)},
        {WindowField::LiteralFrequencies, zeroWords(285)},
        {WindowField::EntryCount, -1},
        {WindowField::EntryCount, 51},
        // These heads pass into the chains, where they point ahead.
        {WindowField::HashHeads, Words(32768, 99)},
    };
    for (const auto& [field, value] : cases) {
        Bytes text(100, 'a');
        text[9] = 'b';
        const Handle window = make(windowOver(text, 50));
        window.set(field, value);
        EXPECT_EQ(call("primitiveDeflateBlock", window, 99, 64, 258), failure) << static_cast<int>(field);
        EXPECT_EQ(window[WindowField::MatchCount], 0);
    }
    // The last index has to lie inside the window, so 100 is refused where 99 would be the
    // highest.
    EXPECT_EQ(call("primitiveDeflateBlock", windowOver(Bytes(100), 50), 100, 8, 258), failure);
}

TEST_P(Deflating, RebasesPositionsDownToZero) {
    // Each entry drops by 32768 but not below 0: 40000 becomes 7232, and 0xFFFFFFFF counts as -1.
    const Handle table = make(Words{32767, 32768, 40000, 0xFFFFFFFF});
    EXPECT_EQ(call("primitiveDeflateUpdateHashTable", 7, table, 32768), 7);
    EXPECT_EQ(table, (Words{0, 0, 7232, 0}));
}

TEST_P(Deflating, SendsAnEntryOnlyIntoFiveFreeBytesAndKeepsWhatOverflows) {
    // Of the nine waiting bits, eight go out as 0xAB first. That leaves four free bytes, too few
    // for an entry, so none is sent.
    const Handle cramped = make(writerOf(5, 0x1AB, 9));
    EXPECT_EQ(send(cramped, {'a'}, {0}), 0);
    EXPECT_EQ(cramped, instanceOf("Encoder", {Bytes{0xAB, 0, 0, 0, 0}, 1, nil, nil, 1, 1}));

    const auto widest = [](size_t size) {
        return instanceOf("Tree", {Words(size, 15), Words(size, 0x7FFF)});
    };
    const Handle writer = make(writerOf(5, 0x7F, 7));
    // Length 257 and distance 32768 take 15 + 5 + 15 + 13 = 48 bits. With the 7 waiting that makes
    // 55: five full bytes, and 15 bits that stay in the writer. The answer is the 257 bytes of
    // text covered, without the second entry, which no longer fits.
    EXPECT_EQ(send(writer, {254, 'a'}, {32768, 0}, widest(286), widest(30)), 257);
    EXPECT_EQ(writer, instanceOf("Encoder", {Bytes{0xFF, 0xFF, 0xBF, 0xFF, 0xFF}, 5, nil, nil, 0x7FFF, 15}));
}

TEST_P(Deflating, RefusesEntriesWithoutAProperCodeAndWritersOutOfOrder) {
    const Handle writer = make(writerOf(50));
    const auto tree = [](uint32_t bits, uint32_t code) {
        return instanceOf("Tree", {Words{bits}, Words{code}});
    };
    // In turn: a code too large for its 3 bits, two impossible bit counts, and a tree with a code
    // but no length for it.
    for (const Literal& bad : {tree(3, 8), tree(32, 0), tree(-1, 0), instanceOf("Tree", {Words{}, Words{0}})})
        EXPECT_EQ(send(writer, {0}, {0}, bad), failure) << bad;
    // Symbol 0 has a code but 1 lies outside the tree, and the writer's position must still be 0
    // afterwards.
    EXPECT_EQ(send(writer, {0, 1}, {0, 0}, tree(8, 1)), failure);
    EXPECT_EQ(send(writer, {0}, {32769}), failure);
    EXPECT_EQ(send(writer, {0}, {2}, treeOf(fixedLiteralLengths()), tree(1, 0)), failure);
    EXPECT_EQ(send(writer, {0, 0}, {0}), failure);
    EXPECT_EQ(writer[WriterField::Position], 0);

    for (const auto& [field, value] : {std::pair{WriterField::Position, -1},
                                       {WriterField::Position, 51},
                                       {WriterField::BitCount, -1},
                                       {WriterField::BitCount, 32}}) {
        const Handle bad = make(writerOf(50));
        bad.set(field, value);
        EXPECT_EQ(send(bad, {0}, {0}), failure) << value;
    }
}

}  // namespace
}  // namespace gorvel::test
