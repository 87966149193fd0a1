#include <tuple>

#include "tests/plugins/ZipPlugin/streams.h"
#include "tests/support/module_test.h"

namespace gorvel::test {
namespace {

// Each is a literal and 0, or a length and a distance.
using Entries = std::vector<std::pair<int, int>>;

// Compares every earlier position with the same hash, newest first, and keeps no chains.
Entries modelScan(const Bytes& text, int end, int chainLength, int goodMatch) {
    const auto hashAt = [&](int p) { return (text[p] << 10 ^ text[p + 1] << 5 ^ text[p + 2]) & 32767; };
    const auto longest = [&](int p, std::pair<int, int> best) {
        int tries = 0;
        for (int c = p - 1; c >= 0 && p - c < 32768 && tries < chainLength; --c) {
            // Position 0 also stands for none, so it is tried as the head of a chain and only so.
            if (c == 0 ? tries > 0 : hashAt(c) != hashAt(p)) continue;
            ++tries;
            int length = 0;
            while (length < 258 && p + length < end && text[c + length] == text[p + length]) ++length;
            if (length <= best.first || (length == 3 && p - c > 8192)) continue;
            best = {length, p - c};
            if (length > goodMatch) break;
        }
        return best;
    };
    Entries entries;
    std::pair current{2, 0};
    for (int p = 0; p < end;) {
        const auto next = longest(p + 1, current);
        const bool isLiteral = current.first < 3 || next.first > current.first;
        entries.push_back(isLiteral ? std::pair<int, int>{text[p], 0} : current);
        p += isLiteral ? 1 : current.first;
        current = isLiteral ? next : longest(p, {2, 0});
    }
    return entries;
}

struct Deflating : ModuleTest {
    Deflating() : ModuleTest("ZipPlugin") {}

    static Entries entriesOf(const Handle& window) {
        Entries entries;
        const Bytes literals = window[WindowField::Literals].elements();
        const auto distances = window[WindowField::Distances].elements<int>();
        for (int i = 0, count = window[WindowField::EntryCount].integer(); i < count; ++i)
            entries.emplace_back(literals[i] + (distances[i] != 0 ? 3 : 0), distances[i]);
        return entries;
    }

    Handle send(const Handle& writer, const Bytes& literals, const Words& distances,
                const Literal& literalTree = treeOf(fixedLiteralLengths()),
                const Literal& distanceTree = treeOf(fixedDistanceLengths())) const {
        return call("primitiveZipSendBlock", writer, streamOver(literals, literals.size()),
                    streamOver(distances, literals.size()), literalTree, distanceTree);
    }
};
GORVEL_RUN_BOTH_WAYS(Deflating);

TEST_P(Deflating, FindsTheMatchesThatAPlainSearchDoes) {
    for (const auto& [end, chainLength, goodMatch] :
         {std::tuple{12000, 4096, 258}, {3000, 1, 258}, {3000, 8, 5}}) {
        const Bytes text = sampleText(end + 10);
        const Handle window = make(windowOver(text, end));
        window.set(WindowField::DataEnd, end);
        EXPECT_EQ(call("primitiveDeflateBlock", window, end - 1, chainLength, goodMatch), false);
        EXPECT_EQ(entriesOf(window), modelScan(text, end, chainLength, goodMatch));
    }
}

TEST_P(Deflating, CountsCodesAndStopsWhenTheBlockIsFull) {
    const Handle window = make(windowOver(Bytes(600, 'a'), 3));
    EXPECT_EQ(call("primitiveDeflateBlock", window, -1, 8, 258), false);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(call("primitiveDeflateBlock", window, 599, 8, 258), true);
        EXPECT_EQ(entriesOf(window), (Entries{{'a', 0}, {258, 1}, {258, 1}}));
        EXPECT_EQ(window[WindowField::Position], 517);
        EXPECT_EQ(window[WindowField::MatchCount], 2);
    }
    Words frequencies(286);
    frequencies['a'] = 1;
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
    EXPECT_EQ(call("primitiveDeflateBlock", windowOver(Bytes(100), 50), 100, 8, 258), failure);
}

TEST_P(Deflating, RebasesPositionsDownToZero) {
    const Handle table = make(Words{32767, 32768, 40000, 0xFFFFFFFF});
    EXPECT_EQ(call("primitiveDeflateUpdateHashTable", 7, table, 32768), 7);
    EXPECT_EQ(table, (Words{0, 0, 7232, 0}));
}

TEST_P(Deflating, SendsAnEntryOnlyIntoFiveFreeBytesAndKeepsWhatOverflows) {
    const Handle cramped = make(writerOf(5, 0x1AB, 9));
    EXPECT_EQ(send(cramped, {'a'}, {0}), 0);
    EXPECT_EQ(cramped, instanceOf("Encoder", {Bytes{0xAB, 0, 0, 0, 0}, 1, nil, nil, 1, 1}));

    const auto widest = [](size_t size) {
        return instanceOf("Tree", {Words(size, 15), Words(size, 0x7FFF)});
    };
    const Handle writer = make(writerOf(5, 0x7F, 7));
    EXPECT_EQ(send(writer, {254, 'a'}, {32768, 0}, widest(286), widest(30)), 257);
    EXPECT_EQ(writer, instanceOf("Encoder", {Bytes{0xFF, 0xFF, 0xBF, 0xFF, 0xFF}, 5, nil, nil, 0x7FFF, 15}));
}

TEST_P(Deflating, RefusesEntriesWithoutAProperCodeAndWritersOutOfOrder) {
    const Handle writer = make(writerOf(50));
    const auto tree = [](uint32_t bits, uint32_t code) {
        return instanceOf("Tree", {Words{bits}, Words{code}});
    };
    for (const Literal& bad : {tree(3, 8), tree(32, 0), tree(-1, 0), instanceOf("Tree", {Words{}, Words{0}})})
        EXPECT_EQ(send(writer, {0}, {0}, bad), failure) << bad;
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
