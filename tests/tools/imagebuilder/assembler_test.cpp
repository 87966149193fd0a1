// The assembler, against bytes worked out by hand.
#include "tools/imagebuilder/assembler.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "tools/imagebuilder/image.h"

namespace gorvel::builder {
namespace {

using Bytes = std::vector<uint8_t>;

// Each case writes onto a freshly prepared stack, and the bytes of that preparation are cut off
// before comparing. Names are turned into distances from the top, so the same name gives other
// bytes as the stack grows.
TEST(Assembler, PicksTheShortestEncoding) {
    struct Case {
        std::function<void(Assembler&)> write;
        Bytes expected;
    };
    // The stack holds self, argument, the frame link, far, 15 nils, near and 2: far is S(17), near S(1).
    const Case cases[] = {
        {[](Assembler& a) { a.push(-1).push(255).push(256).push(256).push("text"); },
         {51, 55, 255, 57, 57, 58}},
        {[](Assembler& a) { a.load("near").load("far").load("self"); }, {4, 2, 19, 2, 24}},
        {[](Assembler& a) { a.store("near").store("far").popInto("near"); }, {20, 19, 17, 25}},
        {[](Assembler& a) { a.popInto("argument"); }, {24, 20}},
        {[](Assembler& a) {
             // Loads write position and index plus one, and each load moves the names one further
             // down. near at S(2) with index 1 gives 0x32; at S(3) with index 15 it gives 4 and
             // 16, as 16 does not fit in four bits.
             a.load({"far", 0}).load({"near", 1}).load({"near", 15});
         },
         {34, 18, 35, 0x32, 33, 4, 16}},
        {[](Assembler& a) {
             // Opcode 41 implies the last index 0 and 42 the first index 1, leaving two numbers
             // for one byte. {2, 1} fits neither, so its three numbers take a byte each.
             a.load({"near", 2, 0}).load({"near", 1, 4}).load({"near", 2, 1});
         },
         {41, 0x23, 42, 0x35, 40, 4, 3, 2}},
        {[](Assembler& a) {
             // Stores write the position itself and leave the stack's depth alone: near at S(1),
             // index 1, gives 0x12.
             a.store({"near", 1}).store({"far", 1}).popInto({"near", 0});
         },
         {37, 0x12, 36, 17, 2, 39, 0x11}},
        {[](Assembler& a) {
             a.store({"near", 1, 0}).popInto({"near", 1, 1});
         },
         {44, 0x12, 45, 1, 2, 2}},
        {[](Assembler& a) { a.send("at:put:").send("a").send("b:").send("c:d:").send("e:f:g:h:i:"); },
         {149, 110, 99, 124, 6, 127, 7, 5}},
        {[](Assembler& a) { a.makeClosure(1).makeClosure(0).pushFrameHandle().returnTop(); },
         {86, 85, 0, 83, 17, 94, 18}},
    };
    for (const auto& [write, expected] : cases) {
        Assembler code{{"argument"}};
        // The 15 unnamed slots push far to S(17), beyond four bits.
        code.temporaries({"far"}).temporaries(std::vector<std::string>(15)).temporaries({"near"}).push(2);
        const auto prologue = static_cast<ptrdiff_t>(code.bytecodes().size());
        write(code);
        const Bytes all = code.bytecodes();
        EXPECT_EQ(Bytes(all.begin() + prologue, all.end()), expected);
    }
}

TEST(Assembler, AJumpThatGrowsCanMakeAnotherGrow) {
    // length counts the bytes between the two jumps: the nil, length - 2 boxes and the pop.
    const auto loopOf = [](int length) {
        Assembler code;
        code.label("top").push(true).jumpIfFalse("end").push(nil);
        for (int i = 2; i < length; ++i) code.makeBox();
        return code.pop().jump("top").label("end").returnReceiver().bytecodes();
    };
    const auto ends = [](const Bytes& code) {
        return std::pair{Bytes(code.begin(), code.begin() + 4), Bytes(code.end() - 4, code.end())};
    };
    // Forwards 250 + 2 = 252, backwards 3 + 250 + 2 = 255: both fit in a byte.
    EXPECT_EQ(ends(loopOf(250)), std::pair(Bytes{48, 78, 252, 50}, Bytes{0, 75, 255, 90}));
    // The way back would be 256, so that jump takes three bytes and spans 257, written 1, 1. The
    // way forward becomes 251 + 3 = 254.
    EXPECT_EQ(ends(loopOf(251)), std::pair(Bytes{48, 78, 254, 50}, Bytes{79, 1, 1, 90}));
    // The longer jump back makes the way forward 253 + 3 = 256, so that one grows too, and the way
    // back is 4 + 253 + 3 = 260, written 1, 4.
    EXPECT_EQ(ends(loopOf(253)), std::pair(Bytes{48, 82, 1, 0}, Bytes{79, 1, 4, 90}));
}

TEST(Assembler, TheHeaderHoldsFrameSizeArgumentCountAndPrimitive) {
    const Literal method = Assembler{{"a", "b"}}
                               .primitive(699)
                               .load("a")
                               .load("b")
                               .push(1)
                               .send("+")
                               .send("*")
                               .returnTop()
                               .method();
    // The frame has room for two arguments and, at its deepest, the loaded a, b and 1, at four
    // bytes each. number() is half of the header word.
    EXPECT_EQ(static_cast<uint32_t>(method[0].number()) * 2, (2 + 3) * 4 | 2U << 10 | 699U << 21);
}

TEST(Assembler, RefusesWhatCouldNotRun) {
    // In turn: an empty stack, a missing operand, a name whose slot is gone, a join reached at
    // depths 0 and 1, a conditional jump backwards, a label that is nowhere, and an end without a
    // return. The last two come out in method().
    const std::function<void(Assembler&)> mistakes[] = {
        [](Assembler& a) { a.pop(); },
        [](Assembler& a) { a.push(1).send("+"); },
        [](Assembler& a) { a.temporaries({"gone"}).pop().load("gone"); },
        [](Assembler& a) { a.push(true).jumpIfTrue("join").push(1).label("join"); },
        [](Assembler& a) { a.label("top").push(true).jumpIfTrue("top"); },
        [](Assembler& a) { a.jump("nowhere").method(); },
        [](Assembler& a) { a.push(1).method(); },
    };
    for (const auto& mistake : mistakes) {
        Assembler code;
        EXPECT_THROW(mistake(code), std::logic_error) << &mistake - mistakes;
    }
}

TEST(StructuredCode, ASendCannotBeRepeatedByAccident) {
    const auto twice = [] {
        // An Expr holds the send, not its result, so using it twice would send twice. A Variable
        // keeps the result.
        const Expr clock = milliseconds();
        answer(clock - clock);
    };
    EXPECT_THROW(Image{}.main(twice), std::logic_error);
}

}  // namespace
}  // namespace gorvel::builder
