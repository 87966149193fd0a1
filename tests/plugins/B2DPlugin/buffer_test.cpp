// Work buffers, settings, statistics and the module's ties to the blitter.
#include <gmock/gmock.h>

#include <bit>

#include "drawing.h"
#include "tests/support/module_test.h"

namespace gorvel::test {
namespace {

using testing::Each;

// The work buffer consists of integer words, and floats are stored in it by their bits.
int32_t bitsOf(float value) { return std::bit_cast<int32_t>(value); }

GORVEL_MODULE_SUITE(WorkBuffers, "B2DPlugin");

TEST_P(WorkBuffers, InitialisingWritesOnlyItsOwnWords) {
    constexpr int32_t Untouched = 0x5A5A5A5A;
    // The pattern shows any word that is written without being expected, as well as any that is
    // missed.
    const Handle buffer = make(Integers(256, Untouched));
    EXPECT_EQ(call("primitiveInitializeBuffer", nil, buffer), buffer);

    Integers expected(256, Untouched);
    const std::pair<int, int> cleared[] = {{2, 2},   {11, 14},  {16, 31},   {42, 45},
                                           {63, 64}, {90, 111}, {113, 113}, {130, 130}};
    // The ranges include their last index, hence the + 1 for the end that fill excludes.
    for (const auto& [first, last] : cleared) std::fill(&expected[first], &expected[last + 1], 0);
    // These lie in the range just cleared, so they must follow it. They make both transforms the
    // identity: the diagonal of the edge transform at 18 and 22, and the four colour scales from
    // 24 on.
    for (const int one : {18, 22, 24, 26, 28, 30}) expected[one] = bitsOf(1);
    const std::pair<int, int> values[] = {{0, 0x546F6C70}, {1, 256},     {8, 128}, {9, 4},
                                          {10, 256},       {128, 0x100}, {129, 4}};
    for (const auto& [index, value] : values) expected[index] = value;
    EXPECT_EQ(buffer.elements<int32_t>(), expected);

    EXPECT_EQ(call("primitiveInitializeBuffer", nil, zeroWords(255)), failure);
    // Twice the needed size in bytes, but made of bytes and not words, so it is refused.
    EXPECT_EQ(call("primitiveInitializeBuffer", nil, zeroBytes(2048)), failure);
}

TEST_P(WorkBuffers, ACopyHasItsStackAtItsOwnEnd) {
    Drawing drawing{8, 8, 1, 256};
    drawing.addBox(0, 0, 4, 4, Red);
    // The stack occupies the end of the buffer: a top of 253 in 256 words means three entries in
    // use. The middle one is never set and is expected as 0.
    drawing.word(StackTop) = 253;
    drawing.word(253) = 11, drawing.word(255) = 33;
    const Integers records = drawing.words(Objects, 68);
    EXPECT_EQ(drawing.call("CopyBuffer", drawing.buffer(), Integers(356)), failure) << "another class";

    drawing.grow(100);
    EXPECT_EQ(drawing.word(Size), 356);
    // The three entries moved with the end: 356 - 3 = 353. Offsets of the object records, at the
    // front, stay as they were.
    EXPECT_EQ(drawing.word(StackTop), 353);
    EXPECT_EQ(drawing.words(353, 3), (Integers{11, 0, 33}));
    EXPECT_EQ(drawing.words(Objects, 68), records);
    // One word less than the buffer now has.
    EXPECT_EQ(drawing.call("CopyBuffer", drawing.buffer(), zeroWords(355)), failure);
}

TEST_P(WorkBuffers, AntiAliasingLevelsAreRoundedDown) {
    const Drawing drawing{8, 8};
    const Integers plain{1, 0, 0, -1, 0, 0};
    const Integers twice{2, 1, 2, static_cast<int32_t>(0xFCFCFCFC), 1, 1};
    const Integers fourTimes{4, 2, 4, static_cast<int32_t>(0xF0F0F0F0), 3, 2};
    // Only 1, 2 and 4 are real levels: 3 becomes 2, 100 becomes 4, and anything below 2 becomes 1.
    for (const auto& [level, words] :
         {std::pair{-1, plain}, {1, plain}, {2, twice}, {3, twice}, {4, fourTimes}, {100, fourTimes}}) {
        drawing.call("SetAALevel", level);
        EXPECT_EQ(drawing.words(48, 6), words) << level;
        EXPECT_EQ(drawing.call("GetAALevel"), words[0]);
    }
}

TEST_P(WorkBuffers, SettingsCanBeReadBack) {
    const Drawing drawing{8, 8};
    EXPECT_EQ(drawing.call("SetDepth", -7), drawing.engine);
    EXPECT_EQ(drawing.call("GetDepth"), -7);
    drawing.call("SetOffset", pointOf(3.9, -4.9));
    // Fractions are cut off towards zero, so -4.9 gives -4 and not -5.
    EXPECT_EQ(drawing.call("GetOffset"), pointOf(3, -4));
    drawing.call("SetClipRect", rectangleOf(1, 2, 3, 4));
    // The clip is stored as left, right, top, bottom, followed by the offset.
    EXPECT_EQ(drawing.words(42, 6), (Integers{1, 3, 2, 4, 3, -4}));
    EXPECT_EQ(drawing.call("GetClipRect", instanceOf("Rectangle", {nil, nil})), rectangleOf(1, 2, 3, 4));
    drawing.call("NeedsFlushPut", true);
    EXPECT_EQ(drawing.call("NeedsFlush"), true);

    drawing.call("SetEdgeTransform", arrayOf({2, 0, 0.5, 0, 3, 1}));
    drawing.call("SetColorTransform", std::vector<float>{1, 0.5, 2, 0, 3, 0, 4, -1});
    Integers expected{1, 1};
    // The offset set above is added to the edge transform's translation: 0.5 + 3 = 3.5 and 1 - 4 =
    // -3. Colour offsets are scaled by 256, so 0.5 becomes 128 and -1 becomes -256. The two
    // leading ones mark the transforms as present.
    for (const float value : {2.F, 0.F, 3.5F, 0.F, 3.F, -3.F, 1.F, 128.F, 2.F, 0.F, 3.F, 0.F, 4.F, -256.F})
        expected.push_back(bitsOf(value));
    EXPECT_EQ(drawing.words(16, 16), expected);
    for (const Literal& wrong : {zeroWords(7), arrayOf({1, 2, 3, 4, 5, nil}), zeroBytes(24), Literal{6}})
        EXPECT_EQ(drawing.call("SetEdgeTransform", wrong), failure) << wrong;
    EXPECT_EQ(drawing.words(16, 16), expected);
    // Nil switches a transform off by clearing its mark.
    drawing.call("SetEdgeTransform", nil);
    drawing.call("SetColorTransform", nil);
    EXPECT_EQ(drawing.words(16, 2), (Integers{0, 0}));
}

TEST_P(WorkBuffers, EachPrimitiveInsistsOnItsState) {
    const Drawing drawing{8, 8};
    const Handle request = make(arrayOf(Literals(6, 0)));
    const struct {
        const char* name;
        Literals arguments;
        Integers states;
    } cases[] = {
        {"SetDepth", {1}, {0}},
        {"AddRect", {pointOf(0, 0), pointOf(1, 1), Red, 0, 0}, {0}},
        {"RegisterExternalFill", {1}, {0}},
        {"InitializeProcessing", {}, {0}},
        {"NextGlobalEdgeEntry", {request}, {1}},
        {"AddActiveEdgeEntry", {request}, {2}},
        {"NextFillEntry", {request}, {3}},
        {"MergeFillFrom", {zeroWords(8), request}, {4}},
        {"DisplaySpanBuffer", {}, {5}},
        {"NextActiveEdgeEntry", {request}, {6, 8}},
        {"ChangedActiveEdgeEntry", {request}, {7}},
        {"RenderImage", {request, request}, {0, 1, 3, 5, 6, 8}},
        {"AbortProcessing", {}, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (auto [name, operands, states] : cases) {
        operands.insert(operands.begin(), drawing.engine);
        Integers accepted;
        for (int state = 0; state <= 8; ++state) {
            // Written straight into the buffer before each call, since a call that succeeds may
            // move the engine to another state.
            drawing.word(State) = state;
            const bool hasFailed = callWith(std::string{"primitive"} + name, operands).failed();
            // The operands need not be useful: a failure for any reason other than the state still
            // means that the state was accepted.
            if (!hasFailed || drawing.reason() != WrongState) accepted.push_back(state);
        }
        EXPECT_EQ(accepted, states) << name;
    }
    EXPECT_EQ(drawing.call("GetDepth", 1), failure) << "one argument too many";
    EXPECT_EQ(call("primitiveGetDepth", arrayOf(Literals(11, drawing.buffer()))), failure);
}

TEST_P(WorkBuffers, StepsAreCountedOnlyOnRequest) {
    const auto countsOfDrawing = [] {
        Drawing drawing{8, 8};
        drawing.addBox(1, 1, 4, 4, Red);
        drawing.renderStepwise();
        // Starting at 100 shows that counts are added to what the array holds and not stored over
        // it: 101 is one count.
        const Handle counts = make(Words(9, 100));
        EXPECT_EQ(drawing.call("GetCounts", counts), drawing.engine);
        EXPECT_EQ(drawing.call("GetTimes", zeroWords(8)), failure);
        return counts.elements<uint32_t>();
    };
    EXPECT_THAT(countsOfDrawing(), Each(100));
    // The primitive answers the previous setting. It belongs to the module and not to a drawing,
    // so the test switches it off again at its end.
    EXPECT_EQ(call("primitiveDoProfileStats", nil, true), false);
    EXPECT_EQ(countsOfDrawing(), (Words{101, 105, 104, 100, 104, 100, 104, 103, 100}));
    EXPECT_EQ(call("primitiveDoProfileStats", nil, false), true);
}

TEST_P(WorkBuffers, RenderingNeedsABlitterAndFindsItAgainAfterItWasUnloaded) {
    Drawing drawing{2, 1};
    drawing.addBox(0, 0, 1, 1, Red);
    EXPECT_EQ(drawing.call("SetBitBltPlugin", "NoSuchPlugin"), failure);
    // The failed choice of a blitter leaves the engine without one, so rendering fails until a
    // real one is set.
    EXPECT_EQ(drawing.call("RenderImage", drawing.edgeExport, drawing.fillExport), failure);
    EXPECT_EQ(drawing.call("SetBitBltPlugin", "BitBltPlugin"), drawing.engine);
    EXPECT_TRUE(unloadModule("BitBltPlugin"));
    // The box covers the first of two pixels. The blitter was unloaded just before, so drawing it
    // means that the module was looked up anew.
    EXPECT_EQ(drawing.render(), (Words{Red, 0}));
}

}  // namespace
}  // namespace gorvel::test
