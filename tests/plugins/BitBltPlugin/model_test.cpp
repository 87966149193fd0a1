// Random transfers, warps, lines, glyph runs and spans, each against the model.
#include "model.h"

#include "random_blits.h"
#include "tests/support/module_test.h"

namespace gorvel::test {
namespace {

// Runs the same random Blit through the module and the model. Each test builds its BitBlt object
// before it calls the model, because the model draws into the Blit that the object is made from.
struct BitBltModel : ModuleTest {
    BitBltModel() : ModuleTest("BitBltPlugin") {}

    // With a collection at every allocation, only a hundredth of the rounds is run.
    static int rounds(int count) { return collectsAtEveryAllocation() ? count / 100 : count; }

    // The destination is as the model left it, and so is the colour table.
    static testing::AssertionResult agree(const Handle& bitBlt, const Blit& expected) {
        const Words drawn = drawnBy(bitBlt);
        const auto [ours, theirs] = std::ranges::mismatch(drawn, expected.destination.words);
        if (ours != drawn.end()) {
            return testing::AssertionFailure()
                   << (testing::Message() << "word " << ours - drawn.begin() << " is " << std::hex << *ours
                                          << ", not " << *theirs << ": " << describe(expected));
        }
        // Compared under every rule, not just those that tally, so a table changed by mistake is
        // noticed as well.
        if (expected.map && bitBlt[field::ColorMap] != expected.map->literal())
            return testing::AssertionFailure() << "the tables differ: " << describe(expected);
        return testing::AssertionSuccess();
    }

    // Only primitiveCopyBits can be given an alpha.
    int ruleWithoutAlpha() {
        // Rules 30 and 31 become 3, which stores the source as it is.
        const int rule = random.rule();
        return rule == 30 || rule == 31 ? 3 : rule;
    }

    RandomBlits random{1};
};
GORVEL_RUN_BOTH_WAYS(BitBltModel);

TEST_P(BitBltModel, TransfersAgree) {
    for (int round = 0; round < rounds(20000); ++round) {
        Blit blit = random.copy(random.rule());
        const Handle bitBlt = makeBitBlt(blit);
        const Handle answer = blit.rule == 30 || blit.rule == 31
                                  ? call("primitiveCopyBits", bitBlt, blit.alpha)
                                  : call("primitiveCopyBits", bitBlt);
        const uint64_t difference = model::copy(blit);
        ASSERT_TRUE(agree(bitBlt, blit));
        // These two rules answer the difference they counted; the others answer the receiver.
        if (blit.rule == 22 || blit.rule == 32)
            ASSERT_EQ(answer, difference) << describe(blit);
        else
            ASSERT_EQ(answer, bitBlt) << describe(blit);
    }
}

TEST_P(BitBltModel, WarpsAgreeAndBlendWithTheLastAlphaGiven) {
    // Drawing this single pixel under rule 30 serves only to leave an alpha behind, since
    // primitiveWarpBits takes none itself. It must happen before the warp in each round.
    const Handle alphaSetter = makeBitBlt(formOf(1, 1, 32), nil, 30);
    for (int round = 0; round < rounds(8000); ++round) {
        Blit blit = random.warp(random.rule());
        const Handle bitBlt = makeBitBlt(blit);
        call("primitiveCopyBits", alphaSetter, blit.alpha);
        // Without smoothing, the call with no arguments has to do the same as the one with them,
        // so either is tried.
        const Handle answer = blit.smoothing == 1 && random.oneIn(2)
                                  ? call("primitiveWarpBits", bitBlt)
                                  : call("primitiveWarpBits", bitBlt, blit.smoothing,
                                         blit.sourceColors.empty() ? nil : blit.sourceColors);
        model::warp(blit);
        ASSERT_EQ(answer, bitBlt) << describe(blit);
        ASSERT_TRUE(agree(bitBlt, blit));
    }
}

TEST_P(BitBltModel, LinesAgreeAndStoreTheirEnd) {
    for (int round = 0; round < rounds(1000); ++round) {
        Blit blit = random.copy(ruleWithoutAlpha());
        if (blit.destination.width > 100) continue;
        blit.area = {random.between(-10, 50), random.between(-8, 12), random.between(1, 4),
                     random.between(1, 3)};
        // The wide range gives mostly flat lines; the narrow one lets steep lines turn up often
        // too.
        const int deltaX = random.oneIn(2) ? random.between(-60, 60) : random.between(-9, 9);
        const int deltaY = random.between(-15, 15);
        const Handle bitBlt = makeBitBlt(blit);
        ASSERT_EQ(call("primitiveDrawLoop", bitBlt, deltaX, deltaY), bitBlt);
        model::drawLine(blit, deltaX, deltaY);
        ASSERT_TRUE(agree(bitBlt, blit)) << " by " << deltaX << "," << deltaY;
        // The model has moved its area to the end of the line, so these fields must have been
        // stored there although nothing is drawn at that point.
        ASSERT_EQ(bitBlt[field::X], blit.area.x);
        ASSERT_EQ(bitBlt[field::Y], blit.area.y);
    }
}

TEST_P(BitBltModel, GlyphRunsAreOneTransferForEachGlyph) {
    // Neighbouring entries bound a glyph, giving widths of 5, 0, 11, -3 and 27. The empty and the
    // negative glyph draw nothing but still move the position, the latter backwards.
    const std::vector<int> edges{0, 5, 5, 16, 13, 40};
    Literals glyphs;
    for (int code = 0; code < 256; ++code) glyphs.emplace_back(code % 5);
    const Handle glyphMap = make(arrayOf(glyphs));
    const Handle xTable = make(arrayOf({edges.begin(), edges.end()}));

    for (int round = 0; round < rounds(1500); ++round) {
        Blit blit = random.copy(ruleWithoutAlpha());
        blit.area.x = random.between(-8, 20);
        std::vector<uint8_t> string(6);
        for (uint8_t& code : string) code = static_cast<uint8_t>(random.between(0, 255));
        // Both count from 1 and include the last character. A start of 3 with a stop of 2 leaves
        // an empty run.
        const int start = random.between(1, 3);
        const int stop = random.between(2, 6);
        const int kern = random.between(-2, 2);
        const Handle bitBlt = makeBitBlt(blit);
        ASSERT_EQ(call("primitiveDisplayString", bitBlt, string, start, stop, glyphMap, xTable, kern),
                  bitBlt);
        // Checked before the loop moves blit.area.x, as the primitive is expected to leave the
        // position in the object unchanged.
        ASSERT_EQ(bitBlt[field::X], blit.area.x);

        for (int index = start; index <= stop; ++index) {
            const int glyph = string[index - 1] % 5;
            blit.sourceX = edges[glyph];
            blit.area.width = edges[glyph + 1] - edges[glyph];
            model::copy(blit);
            // The kern applies after each glyph, even an empty one: width 5 with kern -2 moves on
            // by 3.
            blit.area.x += blit.area.width + kern;
        }
        ASSERT_TRUE(agree(bitBlt, blit));
    }
}

TEST_P(BitBltModel, OtherModulesLoadOnceAndCopyManySpans) {
    for (int round = 0; round < rounds(1000); ++round) {
        Blit blit = random.copy(ruleWithoutAlpha());
        const Handle bitBlt = makeBitBlt(blit);
        // Loaded only here; the whole transfer and the four spans that follow all use this one
        // loading.
        ASSERT_EQ(exported<int32_t(Oop)>("loadBitBltFrom")(bitBlt.oop()), 1);
        exported<int32_t()>("copyBits")();
        model::copy(blit);
        for (int y = -1; y < 3; ++y) {
            const int left = random.oneIn(20) ? INT32_MIN : random.between(-3, 30);
            const int right = random.oneIn(20) ? INT32_MAX : random.between(0, 90);
            exported<int32_t(int32_t, int32_t, int32_t)>("copyBitsFromtoat")(left, right, y);
            // The width needs 64 bits, as INT32_MAX - INT32_MIN is 4294967295. A right end before
            // the left one gives a negative width and draws nothing.
            blit.area = {left, y, int64_t{right} - left, blit.area.height};
            // A span takes its source from the same column that it draws to.
            blit.sourceX = left;
            model::copy(blit);
        }
        ASSERT_FALSE(takeFailure());
        ASSERT_TRUE(agree(bitBlt, blit));
    }
}

}  // namespace
}  // namespace gorvel::test
