// The numbered primitives that lead to the host.
#include "tests/support/module_test.h"
#include "tests/support/test_host.h"

namespace gorvel::test {
namespace {

// Calls primitives by number and compares their answers, and what they leave in hostState, with
// expected values. For output a test makes the calls first and then reads the recorded regions,
// pages or cursor; for input it fills hostState first. Calls within a test build on one another,
// because a display form or window size set by one is used by the next.
GORVEL_MODULE_SUITE(Desktop, "");

TEST_P(Desktop, ShowsTheClippedRectangleOfTheDisplayForm) {
    EXPECT_EQ(callNumbered(127, nil, 0, 1, 0, 1), failure);
    callNumbered(102, formOf(40, 30, -8));
    EXPECT_EQ(callNumbered(127, nil, 10, 5, 0, 30), nil);
    // The operands are left, right, top and bottom. In the call above, right 5 lies before left
    // 10, so it succeeds without showing a region. Here the form's 40 by 30 cuts the rectangle to
    // 0, 2, 40, 30.
    EXPECT_EQ(callNumbered(127, nil, -5, 100, 2, 100), nil);
    EXPECT_EQ(hostState.display.shownRegions, (std::vector<ShownRegion>{{0, 2, 40, 30}}));
    EXPECT_EQ(hostState.display.lastShown.depth, -8);
    EXPECT_EQ(hostState.display.flushes, 2);
}

TEST_P(Desktop, HandsTheHostNoMalformedForm) {
    const auto form = [](const Literal& bits, int depth) {
        return instanceOf("Form", {bits, 4, 4, depth, nil});
    };
    // At depth 32, 4 by 4 pixels need 16 words, so 15 are one short. Depth 64 would need 32 words,
    // so the 64-word forms are refused for their depth and not for lack of room.
    for (const Literal& bad :
         {form(zeroWords(15), 32), form(arrayOf(Literals(16)), 32), form(zeroWords(64), 0),
          form(zeroWords(64), 3), form(zeroWords(64), 64), form(5, 32)}) {
        callNumbered(102, bad);
        EXPECT_EQ(callNumbered(127, nil, 0, 4, 0, 4), failure) << bad;
        EXPECT_EQ(callNumbered(232, bad, 72.0, 72.0, false), failure) << bad;
    }
    EXPECT_TRUE(hostState.display.shownRegions.empty() && hostState.display.printedPages.empty());

    EXPECT_FALSE(callNumbered(232, form(zeroWords(8), 16), 72.0, 36.0, true).failed());
    EXPECT_EQ(hostState.display.printedPages.at(0).verticalResolution, 36.0);
}

TEST_P(Desktop, TakesCursorsOfSixteenBySixteen) {
    // The form gets sixteen rows whatever its size says, so the mask of size 8 is refused for its
    // stated size. Offsets must lie between -16 and 0.
    const auto cursor = [](uint32_t row, int x, int y, int size = 16) {
        return instanceOf("Form", {std::vector(16, row), size, size, 1, pointOf(x, y)});
    };
    EXPECT_EQ(callNumbered(101, cursor(1, 1, 0)), failure);
    EXPECT_EQ(callNumbered(101, cursor(1, 0, -17)), failure);
    EXPECT_EQ(callNumbered(101, cursor(1, 0, 0), cursor(2, 0, 0, 8)), failure);
    EXPECT_FALSE(callNumbered(101, cursor(1, -16, -3), cursor(2, 0, 0)).failed());
    const CursorShape& shape = hostState.display.cursor;
    EXPECT_EQ(std::tuple(shape.bits.at(15), shape.mask.at(15), shape.offsetX, shape.offsetY),
              std::tuple(1U, 2U, -16, -3));
}

TEST_P(Desktop, DeliversEventsAndPolledInput) {
    hostState.input.events = {{1, INT32_MAX, -4, INT32_MIN, 1 << 30, 0, 0, 0}};
    EXPECT_EQ(callNumbered(94, nil, arrayOf(Literals(7))), failure);
    const Handle event = make(arrayOf(Literals(8)));
    callNumbered(94, nil, event);
    // The refused array of seven left the event queued. Its second field keeps 29 bits, so
    // INT32_MAX becomes 2^29 - 1; the fourth is read as unsigned, while the third keeps its sign.
    EXPECT_EQ(event, arrayOf({1, (1 << 29) - 1, -4, 0x80000000U, 1 << 30, 0, 0, 0}));
    callNumbered(94, nil, event);
    EXPECT_EQ(event, arrayOf(Literals(8, 0)));

    hostState.input.mousePosition = 0xFFFE0003;
    hostState.input.keys = {65};
    // The upper half of 0xFFFE0003 is x, the lower half y, both signed 16-bit numbers.
    EXPECT_EQ(callNumbered(90), pointOf(-2, 3));
    EXPECT_EQ(callNumbered(109), 65);
    // 109 only looked at the key; 108 takes it, so the next call finds none.
    EXPECT_EQ(callNumbered(108), 65);
    EXPECT_EQ(callNumbered(108), nil);
}

TEST_P(Desktop, AnswersNamesClocksAndTheClipboard) {
    hostState.attributes[-2] = "-headless";
    hostState.clock = {.milliseconds = (1 << 29) + 5, .localSeconds = 0xF0000000};
    callNumbered(121, nil, "other.image");
    callNumbered(141, nil, "copied");
    EXPECT_EQ(callNumbered(92, nil, 32, 300, 200, false), true);
    // The millisecond clock wraps at 2^29, which leaves 5. The seconds don't wrap, though they
    // exceed a SmallInteger.
    const std::pair<uint32_t, Literal> answers[] = {{121, "other.image"}, {141, "copied"},
                                                    {142, "/programs/"},  {135, 5},
                                                    {137, 0xF0000000U},   {106, pointOf(300, 200)}};
    for (const auto& [index, expected] : answers) EXPECT_EQ(callNumbered(index), expected) << index;
    EXPECT_EQ(callNumbered(149, nil, -2), "-headless");
    EXPECT_EQ(call("primitiveScreenDepth"), 32);
    EXPECT_EQ(call("primitiveDisablePowerManager", nil, 1), failure);
}

}  // namespace
}  // namespace gorvel::test
