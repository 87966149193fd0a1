// The colours between edges, against plain models.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

#include "drawing.h"
#include "tests/support/module_test.h"

namespace gorvel::test {
namespace {

using testing::Each;

// One row, covered with a bitmap fill that has one texel to the pixel and its origin at `left`.
Words rowOfBitmap(Drawing& drawing, const Literal& form, const Literal& colorMap, bool isTiled, int left) {
    // The form is second in the list, behind a dummy, so that an index taken wrongly would find
    // another form.
    drawing.engine.set(EngineField::Forms, arrayOf({formOf(1, 1, 1), form}));
    // The box is far wider than the drawing, so the whole row is filled. Directions as long as the
    // form's width and height give one texel to the pixel.
    drawing.addBox(0, 0, 99, 1,
                   drawing.insist("AddBitmapFill", form, colorMap, isTiled, pointOf(left, 0),
                                  pointOf(form[1], 0), pointOf(0, form[2]), 2));
    return drawing.render();
}

GORVEL_MODULE_SUITE(Fills, "B2DPlugin");

TEST_P(Fills, AntiAliasingAddsUpSharesThatAreRoundedDown) {
    // White from x = 0.5 to 4, and down to y = 1.5. The last pixel goes by sub-pixels, which lose more.
    const std::pair<int, Words> cases[] = {
        {2,
         {0x7E7E7E7E, 0xFEFEFEFE, 0xFEFEFEFE, 0xFCFCFCFC, 0, 0x3F3F3F3F, 0x7F7F7F7F, 0x7F7F7F7F, 0x7E7E7E7E,
          0}},
        {4,
         {0x78787878, 0xFCFCFCFC, 0xFCFCFCFC, 0xF0F0F0F0, 0, 0x3C3C3C3C, 0x7E7E7E7E, 0x7E7E7E7E, 0x78787878,
          0}},
    };
    for (const auto& [level, expected] : cases) {
        Drawing drawing{5, 2, level};
        drawing.call("SetEdgeTransform", std::vector<float>{0.5, 0, 0, 0, 0.5, 0});
        drawing.addBox(1, 0, 8, 3, 0xFFFFFFFF);
        EXPECT_EQ(drawing.render(), expected) << level;
    }
}

TEST_P(Fills, TheDeepestFillShowsThenBordersThenTheSmallerValue) {
    Drawing drawing{12, 1};
    drawing.addBox(0, -9, 11, 9, Red);
    drawing.addBox(1, -9, 3, 9, Green);
    // The border is four pixels wide, from 6 to 9. Pixel 6 shows yellow nevertheless, since that
    // box has the greater depth.
    drawing.insist("AddPolygon", Integers{8, -9, 8, 9}, 2, 0, 4, 0xFFFFFFFF);
    drawing.call("SetDepth", 1);
    drawing.addBox(5, -9, 7, 9, 0xFFFFFF00);
    drawing.call("SetDepth", -1);
    // Blue reaches across the row but lies at depth -1, so it shows only at pixel 11, where no
    // other shape is. Green covers red at the same depth, as 0xFF00FF00 is less than 0xFFFF0000.
    drawing.addBox(0, -9, 99, 9, Blue);
    EXPECT_EQ(drawing.render(), (Words{Red, Green, Green, Red, Red, 0xFFFFFF00, 0xFFFFFF00, 0xFFFFFFFF,
                                       0xFFFFFFFF, 0xFFFFFFFF, Red, Blue}));
}

// The model is the ramp index clamped to 0 and 255. With the origin at 400 and a length of -128, x
// = 336 gives -64 * 256 / -128 = 128, so the ramp runs leftward.
TEST_P(Fills, ALinearGradientHasTheColourOfTheEndThatItLiesBeyond) {
    constexpr int Width = 600;
    const Words ramp = rampOf(256);
    for (const auto& [origin, length] :
         {std::pair{100, 256}, {400, -128}, {300, 2}, {300, -2}, {-900, 64}, {900, 64}}) {
        Drawing drawing{Width, 1};
        drawing.addBox(0, 0, Width, 1,
                       drawing.insist("AddGradientFill", ramp, pointOf(origin, 0), pointOf(length, 0),
                                      pointOf(0, 1), false));
        Words expected;
        for (int x = 0; x < Width; ++x)
            expected.push_back(ramp[std::clamp((x - origin) * 256 / length, 0, 255)]);
        EXPECT_EQ(drawing.render(), expected) << origin << ' ' << length;
    }
    // Here the first place within the ramp is well inside it.
    Drawing drawing{6, 2};
    drawing.addBox(
        0, 0, 6, 2,
        drawing.insist("AddGradientFill", ramp, pointOf(3, 0), pointOf(2, 1), pointOf(0, 1), false));
    drawing.render();
    // The place is the projection on the direction (2, 1), whose square is 5. In row 1, pixel 3
    // gives 1/5 of 256 = 51, pixel 4 gives 3/5 = 153, pixel 5 the full length and so the last
    // entry. Pixel 2 falls below 0.
    EXPECT_EQ(drawing.row(1), (Words{ramp[0], ramp[0], ramp[0], ramp[51], ramp[153], ramp[255]}));
}

TEST_P(Fills, AGradientUnderAntiAliasingIsSampledOncePerPixelExceptAtItsEnds) {
    Drawing drawing{5, 1, 4};
    drawing.addBox(
        0, 0, 4, 1,
        drawing.insist("AddGradientFill", rampOf(16), pointOf(0, 0), pointOf(4, 0), pointOf(0, 1), false));
    // The first three pixels have the ramp's entries 0, 4 and 8, taken where the pixel starts. The
    // fourth is the mean of entries 12 to 15, which is 13.5, or 0xD8.
    EXPECT_EQ(drawing.render(), (Words{0xF0000000, 0xF0000040, 0xF0000080, 0xF00000D8, 0}));
}

TEST_P(Fills, ARadialGradientKeepsWithinOneRingOfTheDistance) {
    constexpr int Side = 48;
    const Words ramp = rampOf(16);
    Drawing drawing{Side, Side};
    // A radius of 16 pixels for 16 entries makes each ring one pixel wide, so a ring can be
    // compared with a distance in pixels.
    drawing.addBox(
        0, 0, Side, Side,
        drawing.insist("AddGradientFill", ramp, pointOf(20, 24), pointOf(16, 0), pointOf(0, 16), true));
    const Words pixels = drawing.render();
    for (int i = 0; i < Side * Side; ++i) {
        const double distance = std::hypot(i % Side - 20, i / Side - 24);
        // Gets the ramp's index back from the colour, as `rampOf` stores it in bits 4 to 7.
        const double ring = pixels[i] >> 4 & 15;
        // From distance 15 outward the last entry must be met exactly. Further in, one ring more
        // or less is allowed.
        ASSERT_NEAR(ring, std::min(distance, 15.0), distance >= 15 ? 0 : 1) << i % Side << ' ' << i / Side;
    }
    // A ring lasts until the next has been passed, inward and outward.
    EXPECT_EQ(Words(&pixels[24 * Side + 17], &pixels[24 * Side + 24]),
              (Words{ramp[4], ramp[3], ramp[2], ramp[0], ramp[0], ramp[1], ramp[2]}));
}

TEST_P(Fills, ARadialSpanLeavesTheCoordinatesItCameToInTheHeader) {
    constexpr int Width = 48;
    constexpr int64_t LastRing = 15;
    Drawing drawing{Width, 1};
    // The origin lies three rows above the picture, so the span passes beside the centre and t is
    // not zero.
    const Handle fill =
        drawing.insist("AddGradientFill", rampOf(16), pointOf(20, -3), pointOf(16, 0), pointOf(0, 16), true);
    drawing.addBox(0, 0, Width, 1, fill);
    drawing.render();
    // A plain model of the one span, on line 0: the head outside the last ring, the part up to the origin,
    // then the part out to the last ring again. The record holds the origin, then ds/dx, ds/dy, dt/dx, dt/dy.
    const Integers record = drawing.words(Objects + fill.integer() + 4, 6);
    const auto s = [&](int64_t x) { return (x - record[0]) * record[2] - record[1] * record[3]; };
    const auto t = [&](int64_t x) { return (x - record[0]) * record[4] - record[1] * record[5]; };
    const auto outside = [&](int64_t x) {
        return (s(x) >> 16) * (s(x) >> 16) + (t(x) >> 16) * (t(x) >> 16) >= LastRing * LastRing;
    };
    // If a pixel steps exactly one ring, the head ends at x = 6, as 14 * 14 + 9 is below 225, and
    // the last part ends at x = 35, where 15 * 15 + 9 is not.
    int64_t x = 0;
    while (x < Width && outside(x)) ++x;
    // Jumps to the origin but never back, and not past the row if the origin lies to the right of
    // it.
    x = std::max<int64_t>(x, std::min<int64_t>(record[0], Width));
    while (x < Width && !outside(x)) ++x;
    ASSERT_LT(x, Width);  // so that the span has a tail, which moves neither
    // Words 80 and 81 hold s and t as they were where the span left the last ring.
    EXPECT_EQ(drawing.words(80, 2), (Integers{static_cast<int32_t>(s(x)), static_cast<int32_t>(t(x))}));
}

TEST_P(Fills, ABitmapOfAnyDepthIsTiledOrClipped) {
    // Texels lie from the highest bits down: 0x9C at depth 2 is 2, 1, 3. At depth 32 a colour
    // without alpha becomes opaque, but zero stays transparent. At depth 16 five bits widen to
    // eight: 0x4221 has 16, 17 and 1, which become 0x84, 0x8C and 0x08. Without a map, depth 8
    // gives nothing.
    const struct {
        int depth;
        Words bits;
        Literal colorMap;
        Words colors;
    } cases[] = {
        {32, {0x00123456, 0, 0x80402010}, nil, {0xFF123456, 0, 0x80402010}},
        {16, {0x7FFF0000, 0x42210000}, nil, {0xFFFFFFFF, 0, 0xFF848C08}},
        {8, {0x01020300}, nil, {0, 0, 0}},
        {4, {0xF0100000}, rampOf(16), {0xF00000F0, 0xF0000000, 0xF0000010}},
        {2, {0x9C000000}, Words{0, Red, Green, Blue}, {Green, Red, Blue}},
        {1, {0xA0000000}, Words{Red, Green}, {Green, Red, Green}},
    };
    for (const auto& [depth, bits, colorMap, c] : cases) {
        // With the origin at 2, pixel 0 is texel -2, which wraps round to texel 1. Clipped, the
        // same pixel takes texel 0, and those past the end repeat texel 2.
        Drawing tiled{7, 1};
        EXPECT_EQ(rowOfBitmap(tiled, formOf(3, 1, depth, bits), colorMap, true, 2),
                  (Words{c[1], c[2], c[0], c[1], c[2], c[0], c[1]}))
            << depth;
        Drawing clipped{7, 1};
        EXPECT_EQ(rowOfBitmap(clipped, formOf(3, 1, depth, bits), colorMap, false, 2),
                  (Words{c[0], c[0], c[0], c[1], c[2], c[2], c[2]}))
            << depth;
    }
}

TEST_P(Fills, TheColourTransformMeetsEveryTexelAndAColourMapTwice) {
    Drawing direct{3, 1};
    // Factor and offset in turn for red, green, blue and alpha, with an offset of 1 worth 256. The
    // first texel's red overflows to 0xFF, its green falls below 0 and stays there, and its blue
    // becomes 0x50 + 0x20. The third texel's alpha comes to 0x0F and it vanishes, while 0x10 still
    // shows.
    direct.call("SetColorTransform", std::vector<float>{1e30F, 0, 1, -0.25, 1, 0.125, 0.5, 0});
    EXPECT_EQ(rowOfBitmap(direct, formOf(3, 1, 32, Words{0xFF103050, 0x20005000, 0x1FFFFFFF}), nil, false, 0),
              (Words{0x7FFF0070, 0x10001020, 0}));
    Drawing mapped{1, 1};
    mapped.call("SetColorTransform", std::vector<float>{0.5, 0, 1, 0, 1, 0, 1, 0});
    // Red is halved in the map and again in the texel: 0x80, 0x40, 0x20.
    EXPECT_EQ(rowOfBitmap(mapped, formOf(1, 1, 1), Words{0xFF800000, 0}, false, 0), Words{0xFF200000});
}

TEST_P(Fills, AnEmptyRampAndAnEmptyChangedOrMissingFormDrawNothing) {
    Drawing drawing{10, 1};
    const auto bitmap = [&](const Literal& form, int index) {
        return drawing.insist("AddBitmapFill", form, nil, true, pointOf(0, 0), pointOf(1, 0), pointOf(0, 1),
                              index);
    };
    const auto gradient = [&](bool isRadial) {
        return drawing.insist("AddGradientFill", zeroWords(0), pointOf(0, 0), pointOf(1, 0), pointOf(0, 1),
                              isRadial);
    };
    // The second form is wider than the one its fill was made with, and there is no third form for
    // the last fill.
    drawing.engine.set(EngineField::Forms, arrayOf({formOf(0, 3, 32), formOf(2, 1, 32, Words{Red, Red})}));
    int x = 0;
    for (const Handle& fill : {gradient(false), gradient(true), bitmap(formOf(0, 3, 32), 1),
                               bitmap(formOf(1, 1, 32), 2), bitmap(formOf(1, 1, 32), 3)}) {
        // Each of the five fills gets two pixels of its own, so a wrong one shows by its place.
        drawing.addBox(x, 0, x + 2, 1, fill);
        x += 2;
    }
    EXPECT_THAT(drawing.render(), Each(0));
}

TEST_P(Fills, AnUnsuitableFormOrColourMapIsRefused) {
    const Drawing drawing{8, 8};
    // In turn: an index below 1, a negative depth, a depth that does not exist, five words for
    // four texels, bits of the wrong kind, a form with too few fields, a map of three colours for
    // two-bit texels, and a map of one colour at depth 32.
    const std::tuple<Literal, Literal, int> cases[] = {
        {formOf(2, 2, 32), nil, 0},
        {formOf(2, 2, -32), nil, 1},
        {formOf(2, 2, 3), nil, 1},
        {formOf(2, 2, 32, zeroWords(5)), nil, 1},
        {formOf(2, 2, 32, Integers(4)), nil, 1},
        {instanceOf("Form", {zeroWords(1), 1, 1, 32}), nil, 1},
        {formOf(2, 2, 2), zeroWords(3), 1},
        {formOf(2, 2, 32), zeroWords(1), 1},
    };
    for (const auto& [form, colorMap, index] : cases)
        EXPECT_EQ(drawing.call("AddBitmapFill", form, colorMap, true, pointOf(0, 0), pointOf(1, 0),
                               pointOf(0, 1), index),
                  failure)
            << form << colorMap;
}

}  // namespace
}  // namespace gorvel::test
