// The records that shapes become.
#include <gmock/gmock.h>

#include "drawing.h"
#include "tests/support/module_test.h"
#include "tests/support/utilities/allocation_limit.h"

namespace gorvel::test {
namespace {

using testing::ElementsAre;

// Places of words within a record. Records differ in length, and a short one ends before the later
// places: a plain line or curve has 16 words and so neither LineFill nor Width.
enum Field {
    Kind,
    Length,
    X = 4,
    Y,
    LeftFill = 8,
    RightFill,
    ControlY = 13,
    EndX,
    EndY,
    LineFill,
    Width = 20
};

// Those after the dummy.
std::vector<Integers> recordsOf(const Drawing& drawing) {
    std::vector<Integers> records;
    // The first four words are the dummy. Each record tells its own length, so records of 16 and
    // 10 words put the index at 4, 20 and then 30.
    for (int index = 4; index < drawing.word(ObjectWords); index += records.back()[Length])
        records.push_back(drawing.words(Objects + index, drawing.word(Objects + index + Length)));
    return records;
}

// A record too short for the field counts as 0, so plain edges can be asked for their Width.
// Colours return to unsigned here, which lets them be compared with constants such as Red.
Words fieldOfEach(const Drawing& drawing, Field field) {
    Words values;
    for (const Integers& record : recordsOf(drawing))
        values.push_back(static_cast<size_t>(field) < record.size() ? record[field] : 0);
    return values;
}

// Packs x into the low half and y into the high half of a word. The mask stops the sign of a
// negative x from overwriting y: (-3, -2) becomes 0xFFFEFFFD. Coordinates have to fit in 16 bits.
Integers shortPoints(const Integers& coordinates) {
    Integers words;
    for (size_t i = 0; i < coordinates.size(); i += 2)
        words.push_back((coordinates[i] & 0xFFFF) | coordinates[i + 1] << 16);
    return words;
}

Literal pointArray(const Integers& coordinates) {
    Literals points;
    for (size_t i = 0; i < coordinates.size(); i += 2)
        points.push_back(pointOf(coordinates[i], coordinates[i + 1]));
    return arrayOf(points);
}

// A run has its length in the high half and its value in the low half: run(3, 1) is 0x00030001.
constexpr uint32_t run(uint32_t length, uint32_t value) { return length << 16 | value; }

GORVEL_MODULE_SUITE(Shapes, "B2DPlugin");

TEST_P(Shapes, EdgesAreStoredRunningDownwardInSubPixels) {
    // The top bit is clear, so the constant fits an int and can stand in a braced list of
    // Integers.
    constexpr int Color = 0x7F123456;
    const Drawing drawing{8, 8, 2};
    drawing.call("SetOffset", pointOf(10, 20));
    drawing.call("SetDepth", 5);
    // 3.7 is cut to 3 before the offset and the doubling, giving (26, 44). This end is the higher
    // one, so it is stored as the start although it was passed second.
    drawing.call("AddLine", pointOf(1, 9), pointOf(3.7, 2), Color, 0);
    drawing.call("AddBezier", pointOf(0, 8), pointOf(1, 3), pointOf(4, 0), 0, Color);
    // An external edge keeps 1, 2 and 3 as given, without the offset, the doubling or the depth of
    // 5.
    drawing.call("RegisterExternalEdge", 77, 1, 2, 3, Color, 0);
    drawing.call("SetEdgeTransform", std::vector<float>{0, 3, 0.25, 2, 0, 0});
    // The transform comes before the offset: (0, 0) goes to (0.25, 0), then (10.25, 20), then (20,
    // 40) in sub-pixels. The record starts at 34, higher by half its width of 12.
    drawing.call("AddPolygon", Integers{0, 0, 1, 1}, 2, 0, 3, Color);
    EXPECT_THAT(
        recordsOf(drawing),
        ElementsAre(Integers{4, 16, 0, 0, 26, 44, 5, 0, Color, 0, 0, -1, 0, 0, 22, 58},
                    Integers{6, 16, 0, 0, 28, 40, 5, 0, 0, Color, 0, 0, 22, 46, 20, 56},
                    Integers{2, 10, 77, 0, 1, 2, 3, 0, Color, 0},
                    Integers{5, 21, 0, 0, 20, 34, 5, 0, 0, 0, 0, 1, 0, 0, 26, 38, Color, 12, 0, 0, 12}));
}

TEST_P(Shapes, TheLastPointsOfAShapeAreLeftInTheHeaderInSubPixels) {
    constexpr int PointBuffer = 80;
    const Drawing drawing{8, 8, 2};
    drawing.call("SetOffset", pointOf(10, 20));
    const auto pointBuffer = [&](size_t points) { return drawing.words(PointBuffer, 2 * points); };
    drawing.call("AddRect", pointOf(0, 0), pointOf(4, 3), Red, 0, 0);
    EXPECT_EQ(pointBuffer(4), (Integers{20, 40, 28, 40, 28, 46, 20, 46}));
    drawing.call("AddLine", pointOf(1, 9), pointOf(3, 2), Red, 0);
    EXPECT_EQ(pointBuffer(2), (Integers{22, 58, 26, 44}));
    drawing.call("AddBezier", pointOf(0, 8), pointOf(1, 3), pointOf(4, 0), 0, Red);
    EXPECT_EQ(pointBuffer(3), (Integers{20, 56, 22, 46, 28, 40}));
    drawing.call("AddPolygon", Integers{0, 0, 5, 1, 2, 7}, 3, Red, 0, 0);
    // Each edge overwrites the points of the one before, so two of the three points remain.
    EXPECT_EQ(pointBuffer(2), (Integers{30, 42, 24, 54}));
    // The last of its 16 segments: from 15/16 of the way round to the start again, through the point between.
    drawing.call("AddOval", pointOf(0, 0), pointOf(20, 12), Red, 0, 0);
    // Points are cut to whole pixels before the doubling: x is 10 + 10 * cos 22.5° = 19.24, cut to
    // 19, offset to 29 and doubled to 58.
    EXPECT_EQ(pointBuffer(3), (Integers{58, 46, 58, 48, 60, 52}));
    EXPECT_EQ(drawing.reason(), 0);
}

TEST_P(Shapes, APolygonWhosePointsFindNoMemoryAddsNothing) {
    constexpr int Points = 2000;
    Integers coordinates;
    // Neighbouring points differ in y, so each pair makes a real edge.
    for (int i = 0; i < Points; ++i) coordinates.insert(coordinates.end(), {i % 7, i});
    const Handle points = Machine::make(pointArray(coordinates));
    Drawing drawing{8, 8};
    drawing.grow(Points * 16);
    // A count of 0 adds no record either; the check for 4 words below covers this call too.
    drawing.call("AddPolygon", points, 0, Red, 0, 0);
    const auto addPolygon = [&] { return drawing.call("AddPolygon", points, Points, Red, 0, 0); };
    // The points take 2000 * 2 * 4 = 16000 bytes as 32-bit coordinates, and the limit is one byte
    // less.
    EXPECT_TRUE(failsForWantOfMemory(Points * 2 * sizeof(int32_t) - 1, addPolygon));
    EXPECT_EQ(drawing.word(ObjectWords), 4);
    EXPECT_FALSE(addPolygon().failed());
    EXPECT_EQ(drawing.word(ObjectWords), 4 + (Points - 1) * 16);
}

TEST_P(Shapes, CurvesAreCutIntoMonotonePiecesOfModerateSize) {
    const struct {
        // The second curve is 600 high: one cut leaves halves of 300, two more leave quarters of
        // 150, hence 3. It also turns in x, which is not counted; the third curve has a border,
        // and there such a turn costs a cut.
        Integers points;
        int width;
        Words splits;  // at a turning point, too high, too flat
    } cases[] = {
        {{0, 50, 40, -50, 80, 50}, 0, {1, 0, 0, 0}}, {{0, 0, 10, 300, 0, 600}, 0, {0, 3, 0, 0}},
        {{0, 0, 50, 40, 0, 80}, 2, {1, 0, 0, 0}},    {{0, 0, 100, 0, 200, 0}, 0, {0, 0, 0, 0}},
        {{0, 0, 20, 1, 40, 1}, 0, {0, 0, 1, 0}},
    };
    for (const auto& [points, width, splits] : cases) {
        const Drawing drawing{8, 8};
        drawing.call("AddBezierShape", points, 1, Red, width, Blue);
        const Handle counted = make(zeroWords(4));
        drawing.call("GetBezierStats", counted);
        EXPECT_EQ(counted, splits);
        // Each cut adds one piece to the first.
        EXPECT_EQ(recordsOf(drawing).size(), 1 + splits[0] + splits[1] + splits[2]);
        for (const Integers& piece : recordsOf(drawing))
            EXPECT_TRUE(piece[Y] <= piece[ControlY] && piece[ControlY] <= piece[EndY] &&
                        piece[EndY] - piece[Y] < 256);
        // The stack's top is back at the end of the buffer, so no piece was left on it.
        EXPECT_EQ(drawing.word(StackTop), drawing.word(Size));
    }
}

TEST_P(Shapes, AnOvalClosesExactly) {
    const Drawing drawing{8, 8};
    drawing.call("AddOval", pointOf(0, 0), pointOf(100, 60), Red, 0, 0);
    const auto pieces = recordsOf(drawing);
    // Edges are stored downward. The first piece leaves the rightmost point going down and the
    // last arrives there from above, so one has it as start and the other as end.
    EXPECT_EQ(std::pair(pieces.front()[X], pieces.front()[Y]), std::pair(100, 30));
    EXPECT_EQ(std::pair(pieces.back()[EndX], pieces.back()[EndY]), std::pair(100, 30));
    EXPECT_THAT(fieldOfEach(drawing, RightFill), testing::Each(Red));
}

TEST_P(Shapes, TheThreeKindsOfPointListAgreeExceptThatOnlyArraysKeepDots) {
    const Integers points{-3, -2, 9, 1, 12, 7, 12, 7, 12, 7, -3, -2, 5, 5, 5, 5, 5, 5};
    const auto recordsFor = [](const char* name, const Literal& list, int count) {
        const Drawing drawing{8, 8};
        // Asks for more points than the list holds. The same drawing is then used for the valid
        // call, so a refused call that left records behind would spoil the comparisons.
        EXPECT_EQ(drawing.call(name, list, count + 1, Red, 0, 0), failure);
        EXPECT_EQ(drawing.call(name, list, count, Red, 0, 0), drawing.engine);
        EXPECT_EQ(drawing.call("NeedsFlush"), true);
        return recordsOf(drawing);
    };
    const auto polygon = recordsFor("AddPolygon", pointArray(points), 9);
    // Nine points make eight edges, repeated points included; an edge from (5, 5) back to (-3, -2)
    // would be the ninth.
    EXPECT_EQ(polygon.size(), 8U) << "it is not closed";
    EXPECT_EQ(recordsFor("AddPolygon", points, 9), polygon);
    EXPECT_EQ(recordsFor("AddPolygon", shortPoints(points), 9), polygon);

    auto shape = recordsFor("AddBezierShape", pointArray(points), 3);
    ASSERT_EQ(shape.size(), 3U);
    // The second curve has its control on its start, so it is stored as a line.
    EXPECT_EQ(std::pair(shape[0][Kind], shape[1][Kind]), std::pair(6, 4));
    // The third curve is a single point, which the two packed kinds of list drop.
    shape.pop_back();
    EXPECT_EQ(recordsFor("AddBezierShape", points, 3), shape);
    EXPECT_EQ(recordsFor("AddBezierShape", shortPoints(points), 3), shape);
}

TEST_P(Shapes, ACompressedShapeTakesItsStylesFromRuns) {
    const Drawing drawing{8, 8, 2};
    drawing.call("SetColorTransform", std::vector<float>{0, 0, 1, 1, 0, 0, 1, 0});  // all becomes green
    const Integers points{0, 0, 1, 4, 5, 5, 5, 5, 5, 5, 0, 9, 0, 9, 3, 3, 9, 9, 1, 1, 1, 1, 7, 7};
    // Runs are spent segment by segment, and one of length 0 is skipped. Values count colours from
    // 1, with 0 for none: the first three segments have colour 1 on the left, the third also
    // colour 2 on the right, and the fourth has just a border, of width 3.
    const Literals valid{drawing.engine,
                         shortPoints(points),
                         4,
                         Words{run(0, 2), run(3, 1), run(1, 0)},
                         Words{run(2, 0), run(1, 2), run(1, 0)},
                         Words{run(3, 0), run(1, 3)},
                         Words{run(4, 2)},
                         Words{Red, Blue}};
    // Among these are 13 words where four curves need 12, runs that cover three or five segments
    // instead of four, and a third colour where there are two.
    const std::pair<size_t, Literal> faults[] = {
        {1, zeroWords(13)},    {2, -4},           {3, Words{run(3, 1)}}, {4, Words{run(4, 3)}},
        {5, Words{run(5, 0)}}, {6, zeroBytes(4)}, {7, Words{Red, 4}}};
    for (const auto& [place, wrong] : faults) {
        Literals operands = valid;
        operands[place] = wrong;
        EXPECT_EQ(callWith("primitiveAddCompressedShape", operands), failure) << place;
    }

    EXPECT_EQ(callWith("primitiveAddCompressedShape", valid), drawing.engine);
    EXPECT_EQ(fieldOfEach(drawing, Kind), (Words{6, 4, 5})) << "the third segment has green on both sides";
    EXPECT_EQ(fieldOfEach(drawing, LeftFill), (Words{Green, Green, 0}));
    // The border's colour is stored as given; the transform that turned the fills green does not
    // touch it.
    EXPECT_EQ(fieldOfEach(drawing, LineFill), (Words{0, 0, Blue}));
    EXPECT_EQ(fieldOfEach(drawing, Width), (Words{0, 0, 6}));
}

TEST_P(Shapes, AShapeThatDrawsNothingAddsNothing) {
    const Drawing drawing{8, 8};
    // The border has a colour but no width; the oval below has a width but no colour. Both calls
    // still succeed.
    EXPECT_EQ(drawing.call("AddPolygon", Integers{0, 0, 5, 5}, 2, 0, 0, Red), drawing.engine);
    EXPECT_EQ(drawing.call("AddOval", pointOf(0, 0), pointOf(5, 5), 0, 2, 0), drawing.engine);
    EXPECT_EQ(drawing.word(ObjectWords), 4);
    EXPECT_EQ(drawing.call("NeedsFlush"), false);
}

TEST_P(Shapes, AShapeWithoutRoomLeavesNothingBehind) {
    const Drawing drawing{8, 8, 1, 256};
    // At 1800 high the curve needs eight pieces to stay below 256, and eight records of 16 words
    // are 128, more than the buffer has free.
    EXPECT_EQ(drawing.call("AddBezier", pointOf(0, 0), pointOf(9, 900), pointOf(0, 1800), Red, 0), failure);
    EXPECT_EQ(drawing.reason(), NoRoom);
    EXPECT_EQ(drawing.words(ObjectWords, 2), (Integers{4, 256}));

    // 124 words are free. An external fill takes four and asks for ten.
    for (int index = 4; index <= 116; index += 4) EXPECT_EQ(drawing.call("RegisterExternalFill", 1), index);
    // The fill at 116 still found twelve words free; now eight are left, fewer than the ten asked
    // for.
    EXPECT_EQ(drawing.call("RegisterExternalFill", 1), failure);
}

TEST_P(Shapes, ColoursAreTransformedAsTheyAreAdded) {
    const struct {
        std::vector<float> transform;
        uint32_t color;
        uint32_t expected;
    } cases[] = {
        {{0.5, 0, 1, 0.25, 1e30F, 0, 1, 0}, 0xFF804020, 0xFF4080FF},
        {{1, 0, 1, 0, 1, -1, 0.5, 0}, 0xC8804020, 0x64402000},
        {{1, 0, 1, 0, 1, 0, 0.001F, 0}, Red, 0},
        {{1, 1, 1, 1, 1, 1, 1, 1}, 0, 0},
    };
    for (const auto& [transform, color, expected] : cases) {
        const Drawing drawing{8, 8};
        drawing.call("SetColorTransform", transform);
        drawing.call("AddLine", pointOf(0, 0), pointOf(1, 1), color, 0);
        EXPECT_EQ(fieldOfEach(drawing, LeftFill), Words{expected});
    }
}

TEST_P(Shapes, ATranslucentColourNeedsAFlushAfterAShape) {
    Drawing drawing{8, 8};
    drawing.addBox(0, 0, 4, 4, 0x80800000);
    drawing.addBox(0, 0, 4, 4, Red);
    EXPECT_EQ(drawing.call("AddRect", pointOf(0, 0), pointOf(4, 4), 0x80800000, 0, 0), failure);
    EXPECT_EQ(drawing.reason(), Unflushed);
    // Four edges for each of the two boxes; the refused rectangle added none.
    EXPECT_EQ(recordsOf(drawing).size(), 8U);
}

}  // namespace
}  // namespace gorvel::test
