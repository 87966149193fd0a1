// What the model cannot tell: results worked out by hand, what is refused, and what is shown on the screen.
#include <gmock/gmock.h>

#include <cmath>
#include <numeric>

#include "blit.h"
#include "tests/support/module_test.h"
#include "tests/support/test_host.h"

namespace gorvel::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Warp corners are in fixed point with 16384 to a source pixel, so pixel 3 begins at 49152.
constexpr int Pixel = 16384;

struct BitBlt : ModuleTest {
    BitBlt() : ModuleTest("BitBltPlugin") {}

    // The width follows from the words: two words at depth 16 make 4 pixels. A negative depth
    // takes as much room as a positive one, hence the absolute value.
    static Literal row(int depth, const Words& words) {
        return formOf(static_cast<int>(words.size()) * 32 / std::abs(depth), 1, depth, words);
    }

    // The corners lie on the source's own.
    static Handle makeWarp(const Literal& destination, const Literal& source, int rule) {
        const Handle bitBlt = makeBitBlt(destination, source, rule);
        // The corners lie on the last pixels, not beyond them, so a source 11 wide has its right
        // corners at 10 * 16384 = 163840. They go top left, bottom left, bottom right, top right.
        const int64_t right = (source[1].integer() - 1) * Pixel;
        const int64_t bottom = (source[2].integer() - 1) * Pixel;
        setCorners(bitBlt, {{{0, 0}, {0, bottom}, {right, bottom}, {right, 0}}});
        return bitBlt;
    }

    static Handle newDisplay(int width, int height) {
        constexpr int BeDisplay = 102;
        const Handle display = make(formOf(width, height, 32));
        callNumbered(BeDisplay, display);
        return display;
    }

    // Hands over the regions and empties the record, so that the next call answers just what was
    // shown in between.
    static std::vector<ShownRegion> takeShown() { return std::exchange(hostState.display.shownRegions, {}); }

    // Every character is glyph 0, but for the question mark.
    static Literal glyphMap(const Literal& questionMark = 0) {
        // One entry for each value of a byte, with the character's code as its index.
        Literals glyphs(256, 0);
        glyphs['?'] = questionMark;
        return arrayOf(glyphs);
    }
};
GORVEL_RUN_BOTH_WAYS(BitBlt);

// ---- Results

TEST_P(BitBlt, WordsCombineAsWorkedOutByHand) {
    // Pixels lie in a word from its high end, or from its low end where the depth is negative, so
    // -8 to 8 turns 0x01020304 round. In these cases a change of depth keeps a pixel that is not 0
    // from becoming 0: 0x8000 at 16 bits has no colour bits and becomes 1 at 32, and 4 at 32 bits
    // loses its low three bits of blue and becomes 1 at 16. Otherwise channels of five bits are
    // shifted by three: 31 becomes 0xF8.
    struct Case {
        int rule;
        int sourceDepth;
        Words source;
        int destinationDepth;
        Words before;
        Words after;
    };
    // Rule 20 adds channels and holds them at the top: 0xF0 + 0x20 gives 0xFF, while the alpha
    // becomes 0. Rule 24 mixes by the source's alpha, 0x80: red is 255 * 128 / 255 = 0x80, blue
    // 255 * 127 / 255 = 0x7F. Rule 34 adds what that alpha leaves of the destination: green is 255
    // * 127 / 256 = 0x7E. Where the source's alpha is 0 it changes nothing, but rule 35 still
    // computes: the alpha becomes 255 * 255 / 256 = 0xFE, and green, 0xFE + 0x10, is held at 0xFF.
    const Case cases[] = {
        {15, 32, {1}, 32, {0x1234}, {0x1234}},
        {20, 32, {0x80F0F0F0}, 32, {0x10202020}, {0x00FFFFFF}},
        {20, 16, {0x8001FFFF}, 16, {0x80010001}, {0x00027FFF}},
        {24, 32, {0x80FF0000}, 32, {0xFF0000FF}, {0xC080007F}},
        {34, 32, {0x80800000, 0x00101010}, 32, {0xFF00FF00, 0xFF00FF00}, {0xFE807E00, 0xFF00FF00}},
        {35, 32, {0x00101010}, 32, {0xFF00FF00}, {0xFE10FF10}},
        {34, 32, {0xFF000000, 0xFFFFFFFF}, 16, {0x7FFF0000}, {0x00017FFF}},
        {38, 8, {0}, 8, {0x01020304}, {0x04030201}},
        {40, 32, {0xFF000000, 0xFF000000}, 32, {0x00123456, 0}, {0xFF123456, 0}},
        {3, 16, {0x7FFF0001, 0x80000000}, 32, {9, 9, 9, 9}, {0x00F8F8F8, 8, 1, 0}},
        {3, 32, {4, 0xFF080000}, -16, {9}, {0x04000001}},
        {3, -8, {0x01020304}, 8, {9}, {0x04030201}},
    };
    for (const Case& c : cases) {
        const Handle bitBlt =
            makeBitBlt(row(c.destinationDepth, c.before), row(c.sourceDepth, c.source), c.rule);
        call("primitiveCopyBits", bitBlt);
        EXPECT_EQ(drawnBy(bitBlt), c.after)
            << "rule " << c.rule << ", depth " << c.sourceDepth << " to " << c.destinationDepth;
    }
}

// Both copies move rows 0 to 2 down by one. With one Form as source and destination, each row is
// read before it is overwritten, and the map turns 1, 2, 3 into 10, 20, 30. Two Forms over the
// same bits are not taken for one, so row 1 receives 1 and passes it on to rows 2 and 3.
TEST_P(BitBlt, AFormIsCopiedOntoItselfAsItWasButSharedBitsAreCopiedForward) {
    const Words column{1, 2, 3, 4};
    const Handle same = make(formOf(1, 4, 32, column));
    call("primitiveCopyBits",
         makeBitBlt(same, same, 3, {{field::Y, 1}, {field::ColorMap, Words{0, 10, 20, 30}}}));
    EXPECT_EQ(bitsOf(same), (Words{1, 10, 20, 30}));

    const Handle shared = make(formOf(1, 4, 32, column));
    call("primitiveCopyBits", makeBitBlt(shared, formOf(1, 4, 32, shared[0]), 3, {{field::Y, 1}}));
    EXPECT_EQ(bitsOf(shared), (Words{1, 1, 1, 1}));
}

// Without a source the pixels count as all ones, so each differs from an empty one by 255 in three
// channels. The sum, 1586304000, is above 2^30 but still fits a signed 32-bit integer. The empty
// rectangle must answer 0, not the sum of the call before.
TEST_P(BitBlt, ADifferenceMayBeLargeAndIsZeroForAnEmptyRectangle) {
    const Handle bitBlt = makeBitBlt(formOf(1920, 1080, 32), nil, 32);
    EXPECT_EQ(call("primitiveCopyBits", bitBlt), 1920 * 1080 * 3 * 255);
    bitBlt.set(field::Width, 0);
    EXPECT_EQ(call("primitiveCopyBits", bitBlt), 0);
}

// Rule 33 counts the destination's pixels 0, 1, 1 and 7. The table has four entries, so 7 is cut
// to its low two bits and counted at 3.
TEST_P(BitBlt, ATallyWithoutASourceLeavesAnEarlierTableAlone) {
    const Handle table = make(zeroWords(4));
    const Handle bitBlt = makeBitBlt(row(8, {0x00010107}), row(8, {0}), 33, {{field::ColorMap, table}});
    call("primitiveCopyBits", bitBlt);
    EXPECT_EQ(table, (Words{1, 2, 0, 1}));
    bitBlt.set(field::Source, nil);
    call("primitiveCopyBits", bitBlt);
    EXPECT_EQ(table, (Words{1, 2, 0, 1}));
}

TEST_P(BitBlt, FieldsMayBeFloatsAndBitsBytesAndAHalftoneAForm) {
    // The width 3.5 is cut to 3, and 3 * 2 pixels of four bytes need exactly the 24 bytes given. X
    // becomes 1, and Y becomes 0 because fractions are dropped toward zero; rounded down to -1, it
    // would leave the second row empty. The huge width is clipped.
    const Literal source = arrayOf({std::vector<uint8_t>(24, 0xFF), 3.5, 2.0, 32});
    const Handle bitBlt = makeBitBlt(formOf(3, 2, 32), source, 3,
                                     {{field::X, 1.9},
                                      {field::Y, -0.7},
                                      {field::Width, 2147483647.0},
                                      {field::Halftone, formOf(1, 1, 32, Words{5, 6})}});
    call("primitiveCopyBits", bitBlt);
    // The halftone is one row high, so its second word, 6, is not used and both rows are masked
    // with 5.
    EXPECT_EQ(drawnBy(bitBlt), (Words{0, 5, 5, 0, 5, 5}));

    bitBlt.set(field::Halftone, formOf(1, 9, 32, zeroBytes(4)));
    call("primitiveCopyBits", bitBlt);
    EXPECT_EQ(drawnBy(bitBlt), (Words{0, ~0U, ~0U, 0, ~0U, ~0U}))
        << "a halftone without words counts as none";
}

// Rule 10 needs neither source nor halftone, and without a source its position and the colour map
// do not matter. Reading them anyway would make the junk fail the call.
TEST_P(BitBlt, FieldsThatARuleDoesNotUseAreNotRead) {
    EXPECT_FALSE(call("primitiveCopyBits", makeBitBlt(row(32, {1}), "junk", 10, {{field::Halftone, "junk"}}))
                     .failed());
    EXPECT_FALSE(call("primitiveCopyBits",
                      makeBitBlt(row(32, {1}), nil, 3, {{field::SourceX, "junk"}, {field::ColorMap, "junk"}}))
                     .failed());
}

TEST_P(BitBlt, AWarpBetweenTheSourcesCornersCopiesIt) {
    Words pixels(11 * 5);
    // All pixels differ, so that one taken from the wrong place shows.
    std::iota(pixels.begin(), pixels.end(), 1);
    const Handle bitBlt = makeWarp(formOf(11, 5, 32), formOf(11, 5, 32, pixels), 3);
    EXPECT_EQ(call("primitiveWarpBits", bitBlt), bitBlt);
    EXPECT_EQ(drawnBy(bitBlt), pixels);
}

TEST_P(BitBlt, SmoothingAveragesColoursAndPaintsOnlyWhereMostSamplesAreVisible) {
    // Two samples each way make four for each pixel of the 2 by 2 destination. The first pixel
    // alone is answered, as the red one falls there.
    const auto smoothed = [&](int rule, int depth, const Words& source, int smoothing = 2) {
        const Handle bitBlt = makeWarp(formOf(2, 2, 32), formOf(4, 4, depth, source), rule);
        call("primitiveWarpBits", bitBlt, smoothing, nil);
        return drawnBy(bitBlt).front();
    };
    Words oneRed(16);
    oneRed[0] = 0xFFFF0000;
    // One opaque red sample among three empty ones gives 255 / 4 = 63, or 0x3F, in alpha and red.
    // Under rule 25 one visible sample in four is too few to paint. At 16 bits the full red, 31,
    // widens to 0xF8. A smoothing of 300 takes 90000 samples, whose sum of 22950000 in a channel
    // must still average to 255.
    EXPECT_EQ(smoothed(3, 32, oneRed), 0x3F3F0000U);
    EXPECT_EQ(smoothed(25, 32, oneRed), 0U);
    EXPECT_EQ(smoothed(3, 16, Words(8, 0x7C007C00)), 0x00F80000U);
    EXPECT_EQ(smoothed(3, 32, Words(16, ~0U), 300), ~0U);
}

TEST_P(BitBlt, HalfOfABackwardStepRoundsDown) {
    // The step is -32767 from 32767, so the second sample lies just inside the first pixel.
    const Handle bitBlt = makeBitBlt(Blit{.destination = {1, 1, 32, {0}},
                                          .from = From::OtherForm,
                                          .source = {2, 1, 32, {0, 8}},
                                          .area = {0, 0, 1, 1},
                                          .clip = {0, 0, 1, 1},
                                          .corners = {{{49148, 0}, {49148, 0}, {0, 0}, {0, 0}}}});
    call("primitiveWarpBits", bitBlt, 2, nil);
    // Half of -32767 rounded down is -16384, and 32767 - 16384 = 16383 is still in pixel 0, so 8
    // and 0 average to 4. Rounded toward zero, the half would lead to 16384, which is pixel 1, and
    // the result would be 8.
    EXPECT_EQ(drawnBy(bitBlt), Words{4});
}

TEST_P(BitBlt, AVeryLongLineTakesOnlyTheStepsThatShow) {
    // Halving first keeps the full distance, 2 * Far, within a SmallInteger. The line passes
    // through (0, 0) and (1, 1) about halfway, so walking there step by step would take about Far
    // steps.
    constexpr int Far = MaxSmallInteger / 2;
    const Handle bitBlt =
        makeBitBlt(formOf(2, 2, 32), nil, 3,
                   {{field::X, -Far}, {field::Y, -Far}, {field::Width, 1}, {field::Height, 1}});
    call("primitiveDrawLoop", bitBlt, 2 * Far, 2 * Far);
    EXPECT_EQ(drawnBy(bitBlt), (Words{~0U, 0, 0, ~0U}));
    EXPECT_EQ(bitBlt[field::X], Far);
}

// ---- Refusals

TEST_P(BitBlt, AMalformedObjectFailsEveryPrimitiveAndChangesNoPixel) {
    const Handle bits = make(Words{1, 2, 3, 4});
    // These two are faults in a destination alone: a source may be nil, and its extent may be a
    // float.
    std::vector<std::pair<BitBltField, Literal>> faults{{field::Destination, nil},
                                                        {field::Destination, arrayOf({bits, 2.0, 2, 32})}};
    const auto add = [&](std::initializer_list<BitBltField> fields, const Literals& values) {
        for (const BitBltField index : fields)
            for (const Literal& value : values) faults.emplace_back(index, value);
    };
    // A 2 by 2 Form of depth 32 needs 16 bytes exactly, so both 15 and 17 are refused.
    add({field::Destination, field::Source},
        {7, bits, arrayOf({bits, 2, 2}), arrayOf({nil, 2, 2, 32}), arrayOf({bits, nil, 2, 32}),
         arrayOf({bits, -2, -2, 32}), arrayOf({bits, 2, 2, 0}), arrayOf({bits, 2, 2, 24}),
         arrayOf({bits, 2, 2, 33}), arrayOf({bits, 2, 2, -40}), arrayOf({bits, 2, 2, 32.0}),
         arrayOf({bits, 2, 3, 32}), arrayOf({zeroBytes(17), 2, 2, 32}), arrayOf({zeroBytes(15), 2, 2, 32}),
         arrayOf({arrayOf({1, 2, 3, 4}), 2, 2, 32}), arrayOf({3, 2, 2, 32}),
         // In 32 bits, its size would wrap round to 16 bytes.
         arrayOf({bits, 4, (1 << 28) + 1, 32})});
    // Rules 16 and 17 are gaps in the range, and 41 is past its end.
    add({field::Rule}, {-1, 16, 17, 41, nil, 3.0});
    // The integer 2^30 is refused though it would fit 32 bits, while a float may be as large as
    // 2147483647.0.
    add({field::X, field::Y, field::Width, field::Height, field::SourceX, field::SourceY, field::ClipX,
         field::ClipY, field::ClipWidth, field::ClipHeight},
        {3.0e9, -2147483649.0, std::nan(""), pointOf(1, 1), "1", int64_t{1} << 30});
    // The Form of five rows has only four halftone words to draw on.
    add({field::Halftone}, {7, zeroBytes(4), zeroWords(0), arrayOf({bits, 1, 1}), formOf(1, 5, 32, bits),
                            formOf(1, 0, 32, bits), arrayOf({bits, 1, nil, 1})});
    // Tables of 3 and 300 words are not a power of two in size. An Array as a map needs three
    // parts, of which shifts and masks hold four words each.
    add({field::ColorMap}, {7, zeroBytes(4), zeroWords(300), arrayOf({nil, nil}),
                            arrayOf({zeroWords(3), nil, nil}), arrayOf({nil, zeroBytes(16), nil}),
                            arrayOf({nil, nil, zeroBytes(4)}), arrayOf({nil, nil, zeroWords(3)})});

    const Handle glyphs = make(glyphMap());
    const auto failures = [&](const Handle& bitBlt) {
        return std::vector{
            call("primitiveCopyBits", bitBlt).failed(), call("primitiveWarpBits", bitBlt).failed(),
            call("primitiveDrawLoop", bitBlt, 2, 0).failed(),
            call("primitiveDisplayString", bitBlt, "a", 1, 1, glyphs, arrayOf({0, 1}), 0).failed()};
    };
    // A new object for each fault, so that faults do not add up. It has corners because the warp
    // must have no other reason to fail.
    const auto soundObject = [&] { return makeWarp(formOf(2, 2, 32, bits), formOf(2, 2, 32), 3); };
    for (const auto& [index, value] : faults) {
        const Handle bitBlt = soundObject();
        bitBlt.set(index, value);
        EXPECT_EQ(failures(bitBlt), std::vector(4, true)) << "field " << fieldNumber(index) << ": " << value;
    }
    EXPECT_EQ(failures(make(arrayOf({formOf(2, 2, 32, bits), nil, nil, 3}))), std::vector(4, true));
    // This must come before the last check, whose sound objects draw into the same bits. That
    // check shows that the failures above came from the faults and not from the arguments.
    EXPECT_EQ(bits, (Words{1, 2, 3, 4}));
    EXPECT_EQ(failures(soundObject()), std::vector(4, false));
}

TEST_P(BitBlt, BadArgumentsFailAndChangeNoPixel) {
    // The calls that use this Form share it as destination. It starts at 0 and the source is all
    // ones, so that a copied pixel shows.
    const Handle form = make(formOf(2, 2, 32));
    const Literal white = formOf(2, 2, 32, Words(4, ~0U));
    const Handle copy = makeWarp(form, white, 3);
    const Handle blend = makeWarp(form, white, 30);
    const Handle indexed = makeWarp(form, formOf(2, 2, 4, Words(2, ~0U)), 3);
    const Handle cornerless = makeBitBlt(form, white, 3);
    Literals fields{form, white, nil, 3};
    // Leaves out the field just before WarpCount, the last that holds a corner.
    fields.resize(fieldNumber(field::WarpCount) - 1, 0);
    const Literal edges = arrayOf({0, 1});

    // Rule 30 needs one more argument, from 0 to 255. A source of depth 4 needs 16 colours to be
    // smoothed, and one of depth 32 takes none. Start and stop count from 1. Glyph n needs edges n
    // and n + 1, so glyph 1 runs past the two edges here. The move by MinSmallInteger from -2
    // would end below the smallest SmallInteger.
    const std::pair<const char*, Literals> calls[] = {
        {"primitiveCopyBits", {blend}},
        {"primitiveCopyBits", {blend, 256}},
        {"primitiveCopyBits", {blend, -1}},
        {"primitiveCopyBits", {blend, 1, 1}},
        {"primitiveDrawLoop", {blend, 2, 0}},
        {"primitiveDrawLoop", {copy, 2.0, 0}},
        {"primitiveDrawLoop", {makeBitBlt(form, white, 3, {{field::X, -2}}), MinSmallInteger, 0}},
        {"primitiveWarpBits", {cornerless}},
        {"primitiveWarpBits", {arrayOf(fields)}},
        {"primitiveWarpBits", {copy, 0, nil}},
        {"primitiveWarpBits", {copy, MaxSmallInteger, nil}},
        {"primitiveWarpBits", {copy, 2, zeroWords(256)}},
        {"primitiveWarpBits", {indexed, 1, nil}},
        {"primitiveWarpBits", {indexed, 2, zeroWords(15)}},
        {"primitiveWarpBits", {indexed, 2, zeroBytes(64)}},
        {"primitiveDisplayString", {blend, "a", 1, 1, glyphMap(), edges, 0}},
        {"primitiveDisplayString", {copy, "a", 0, 1, glyphMap(), edges, 0}},
        {"primitiveDisplayString", {copy, "a", 1, 0, glyphMap(), edges, 0}},
        {"primitiveDisplayString", {copy, "a", 1, 2, glyphMap(), edges, 0}},
        {"primitiveDisplayString", {copy, zeroWords(1), 1, 1, glyphMap(), edges, 0}},
        {"primitiveDisplayString", {copy, "a", 1, 1, arrayOf(Literals(255, 0)), edges, 0}},
        {"primitiveDisplayString", {copy, "a", 1, 1, glyphMap(), pointOf(0, 1), 0}},
        {"primitiveDisplayString", {copy, "a", 1, 1, glyphMap(), arrayOf({0, nil}), 0}},
        {"primitiveDisplayString", {copy, "a", 1, 1, glyphMap(), edges, nil}},
        {"primitiveDisplayString", {copy, "?a", 1, 2, glyphMap(-1), edges, 0}},
        {"primitiveDisplayString", {copy, "?a", 1, 2, glyphMap(1), edges, 0}},
        {"primitiveDisplayString", {copy, "a", 1, 1, glyphMap(), edges}},
    };
    for (size_t i = 0; i < std::size(calls); ++i) {
        EXPECT_EQ(callWith(calls[i].first, calls[i].second), failure) << "call " << i;
        // Stops at the first change, since later calls would find the same Form already altered.
        ASSERT_EQ(bitsOf(form), Words(4)) << "call " << i;
    }
}

TEST_P(BitBlt, NothingIsCopiedAfterARefusedLoad) {
    const Handle sound = makeBitBlt(formOf(2, 1, 32), nil, 3);
    // It has the same destination as the sound one, so a copy made with state left from the first
    // load would show there.
    const Handle unsound = makeBitBlt(sound[field::Destination], nil, 3, {{field::Halftone, 7}});
    auto* const load = exported<int32_t(Oop)>("loadBitBltFrom");
    ASSERT_EQ(load(sound.oop()), 1);
    ASSERT_EQ(load(unsound.oop()), 0);
    // Clears the failure of the load itself, so that the next one taken can come only from the
    // copy.
    takeFailure();
    exported<int32_t(int32_t, int32_t, int32_t)>("copyBitsFromtoat")(0, 2, 0);
    EXPECT_TRUE(takeFailure());
    EXPECT_EQ(drawnBy(sound), Words(2));
}

// ---- The screen

TEST_P(BitBlt, WhatIsDrawnOnTheDisplayIsShown) {
    const Handle bitBlt = makeWarp(newDisplay(40, 30), formOf(8, 8, 32), 3);
    bitBlt.set(field::X, -3);
    bitBlt.set(field::Y, 25);
    call("primitiveCopyBits", bitBlt);
    call("primitiveWarpBits", bitBlt);
    // The copy ends with the source: -3 + 8 = 5. The warp stretches its source over the full width
    // and ends at -3 + 40 = 37. Both are cut at the left edge and at the bottom, 30.
    EXPECT_THAT(takeShown(), ElementsAre(ShownRegion{0, 25, 5, 30}, ShownRegion{0, 25, 37, 30}));

    exported<int32_t(Oop)>("loadBitBltFrom")(bitBlt.oop());
    exported<int32_t()>("copyBits")();
    exported<int32_t(int32_t, int32_t, int32_t)>("copyBitsFromtoat")(2, 6, 1);
    // The plain copyBits shows nothing. The other covers columns 2 up to 6 and, from row 1, the
    // source's 8 rows.
    EXPECT_THAT(takeShown(), ElementsAre(ShownRegion{2, 1, 6, 9}));

    bitBlt.set(field::Rule, 32);
    call("primitiveCopyBits", bitBlt);
    // Rule 32 only measures a difference and changes no pixel.
    EXPECT_THAT(takeShown(), IsEmpty());
}

TEST_P(BitBlt, AGlyphRunShowsJustWhatItDrew) {
    const Handle bitBlt =
        makeBitBlt(newDisplay(40, 30), formOf(8, 8, 1), 3, {{field::ClipX, 2}, {field::ClipWidth, 10}});
    call("primitiveDisplayString", bitBlt, "abcde", 1, 5, glyphMap(), arrayOf({0, 4}), 3);
    // Each glyph is 4 wide and moves on by 4 + 3 = 7. The first covers 0 to 4, cut to 2 by the
    // clip, the second 7 to 11, and the third begins at 14, outside the clip that ends at 12. So
    // the region stops at 11.
    EXPECT_THAT(takeShown(), ElementsAre(ShownRegion{2, 0, 11, 8}));

    bitBlt.set(field::X, 20);
    // A run that lies wholly outside the clip still succeeds.
    EXPECT_EQ(call("primitiveDisplayString", bitBlt, "abcde", 1, 5, glyphMap(), arrayOf({0, 4}), 3), bitBlt);
    EXPECT_THAT(takeShown(), IsEmpty());
}

TEST_P(BitBlt, ALineIsShownInStretchesWithoutItsEnds) {
    const Handle bitBlt = makeBitBlt(newDisplay(120, 120), nil, 3, {{field::Width, 1}, {field::Height, 1}});
    call("primitiveDrawLoop", bitBlt, 100, 100);
    // The pixels at 0 and 100 are left out. The rest is shown after 64 steps, from 1 up to 65, and
    // once more for what remains.
    EXPECT_THAT(takeShown(), ElementsAre(ShownRegion{1, 1, 65, 65}, ShownRegion{65, 65, 100, 100}));
}

}  // namespace
}  // namespace gorvel::test
