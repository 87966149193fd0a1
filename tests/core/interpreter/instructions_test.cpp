// The instructions that move values about, in every encoding.
#include <deque>

#include "tests/support/program_test.h"

namespace gorvel::test {
namespace {

GORVEL_PROGRAM_SUITE(Instructions);

Literal countingFrom(int first, size_t count) {
    Literals elements;
    for (size_t i = 0; i < count; ++i) elements.emplace_back(first + static_cast<int>(i));
    return arrayOf(elements);
}

// Written as bytes, so that this checks the instruction set and not the assembler's reading of it.
TEST_P(Instructions, ReadAndWriteSlotsAndFields) {
    const Literal nested = arrayOf({arrayOf({11, 12}), arrayOf({21, 22})});
    const auto with = [](int first, int second) {
        return arrayOf({arrayOf({11, 12}), arrayOf({first, second})});
    };
    const Literal replaced = arrayOf({arrayOf({11, 12}), 2});
    // Each case starts with the nested Array under a 7. It gives what is on top afterwards, and the Array.
    const struct {
        // 54 pushes a 2, so in {54, 37, 0x22} the 2 is stored as the Array's second element and
        // stays on top, while 39 in place of 37 pops it and leaves the 7. The 0x22 packs into one
        // byte the two operands that 36 takes as 2, 2.
        std::initializer_list<uint8_t> bytes;
        Literal top;
        Literal array;
    } cases[] = {
        {{54, 0}, 7, nested},
        {{54, 53, 1, 2}, 7, nested},
        {{54, 2, 2}, 7, nested},
        {{54, 4}, 7, nested},
        {{54, 19, 1, 0}, 2, nested},
        {{54, 20, 0}, 2, nested},
        {{54, 24, 1}, 2, nested},
        {{54, 53, 26, 0}, 1, nested},
        {{33, 2, 2}, arrayOf({21, 22}), nested},
        {{34, 2}, arrayOf({11, 12}), nested},
        {{35, 0x22}, arrayOf({21, 22}), nested},
        {{54, 36, 2, 2}, 2, replaced},
        {{54, 37, 0x22}, 2, replaced},
        {{54, 38, 2, 2}, 7, replaced},
        {{54, 39, 0x22}, 7, replaced},
        {{40, 2, 1, 2}, 12, nested},
        {{41, 0x22}, 21, nested},
        {{42, 0x22}, 22, nested},
        {{54, 43, 2, 2, 2}, 2, with(21, 2)},
        {{54, 44, 0x22}, 2, with(2, 22)},
        {{54, 45, 2, 2, 2}, 7, with(21, 2)},
        {{54, 46, 0x22}, 7, with(2, 22)},
        {{47, 0}, 7, nested},
        {{47, 2, 0}, nil, nested},
        {{48}, true, nested},
        {{49}, false, nested},
        {{50}, nil, nested},
        {{51}, -1, nested},
        {{52}, 0, nested},
        {{55, 255}, 255, nested},
        {{84}, instanceOf("Box", {7}), nested},
        {{155}, global("SmallInteger"), nested},
    };
    for (const auto& [bytes, top, array] : cases) {
        // Some cases write to the Array, so each starts from a new image with an unchanged copy.
        image = Image{};
        const Expr subject = image.add(nested);
        image.define("Object", "try:", Assembler{{"array"}}.load("array").push(7).raw(bytes).returnTop());
        const auto tryIt = [&](Expr self) {
            report(self.send("try:", subject));
            // Read after the send, so that it shows what the bytes did to the same Array.
            report(subject);
        };
        EXPECT_EQ(reportOf(tryIt), (Literals{top, array})) << testing::PrintToString(std::vector(bytes));
    }
}

TEST_P(Instructions, ReachFarSlotsLiteralsAndTargets) {
    constexpr int Count = 150;
    const auto sumFarVariables = [&] {
        // A deque, because it grows at the end without moving the elements it holds.
        std::deque<Variable> variables;
        for (int i = 0; i < Count; ++i) variables.emplace_back(1000 + i);
        Variable sum = 0;
        forRange(1, 4, [&](Expr round) {
            // Rounds 1 and 3 of 4 add 1 to each variable, so the sum is 150 * 1002 + 150 * 149 / 2
            // = 161475. In the other rounds a jump has to clear all 150 updates.
            ifTrue(round == 1 || round == 3, [&] {
                for (Variable& variable : variables) variable += 1;
            });
        });
        for (Variable& variable : variables) sum += variable;
        report(sum);
    };
    EXPECT_EQ(reportOf(sumFarVariables), Literals{Count * 1002 + Count * (Count - 1) / 2});
}

TEST_P(Instructions, ReturnEveryKindOfResultInThePlaceOfTheReceiver) {
    // The receiver is 5 and the arguments are 6 and 7. {53, 54, 94, 2} pushes 1 and 2 and returns
    // the top, with an operand of 2 for the two slots it pushed.
    const struct {
        std::initializer_list<uint8_t> bytes;
        Literal result;
    } cases[] = {
        {{90}, 5},          {{54, 89, 1}, 5},     {{91, 0}, true}, {{54, 92, 1}, false},
        {{54, 93, 1}, nil}, {{53, 54, 94, 2}, 2}, {{54, 95}, 2},
    };
    for (const auto& [bytes, result] : cases) {
        // The 8 follows the result in the Array, so a return that left the stack too high or too
        // low would spoil one of the two elements.
        image.define("Object", "with:with:", Assembler{{"a", "b"}}.raw(bytes));
        EXPECT_EQ(reportOf([] {
                      report(newArrayOf({Expr{5}.send("with:with:", 6, 7), 8}));
                  }),
                  Literals{arrayOf({result, 8})});
    }
}

TEST_P(Instructions, ANonBooleanConditionIsAskedForOneAndTestedAgain) {
    // Asked of 3 this answers 2, then 1, then true, so the condition is tested more than once
    // before it is a Boolean; 0 answers false at once.
    image.define("SmallInteger", "mustBeBoolean",
                 [](Expr self) { return choose(self > 1, self - 1, self == 1); });
    // The short and the long form of each jump, over a push of false and its return.
    const struct {
        std::initializer_list<uint8_t> jump;
        // The value on which the jump is taken. Its distance of 2 skips {92, 0}, which returns
        // false, and lands on {91, 0}, which returns true.
        bool jumpsOn;
    } jumps[] = {{{77, 2}, true}, {{78, 2}, false}, {{81, 0, 2}, true}, {{82, 0, 2}, false}};
    for (const auto& [jump, jumpsOn] : jumps) {
        image.define("Object", "jumps", Assembler{}.load("self").raw(jump).raw({92, 0, 91, 0}));
        const auto ask = [] {
            report(Expr{3}.send("jumps"));
            report(Expr{0}.send("jumps"));
        };
        EXPECT_EQ(reportOf(ask), (Literals{jumpsOn, !jumpsOn}));
    }
}

TEST_P(Instructions, ClosuresCarryTheirCopiedValuesInOrder) {
    for (const int count : {0, 1, 2, 3, 61, 62, 200}) {
        Assembler maker;
        // Evaluating this closure answers the closure itself, which gives the program access to
        // its copied values.
        maker.push(Assembler{}.load("self").returnTop().method());
        for (int i = 0; i < count; ++i) maker.push(i);
        image.define("Object", "makeClosure", maker.makeClosure(count).returnTop());
        const auto copyOut = [&](Expr self) {
            const Variable closure = self.send("makeClosure")();
            const Variable copied = newObject("Array", closure.size());
            forRange(1, closure.size(), [&](Expr i) { copied.atPut(i, closure.at(i)); });
            report(copied);
        };
        EXPECT_EQ(reportOf(copyOut), Literals{countingFrom(0, count)});
    }
}

TEST_P(Instructions, ClosuresShareVariablesThroughBoxesThatOutliveTheirFrame) {
    image.define("Object", "newAccount", [] {
        Variable balance = 0.5;
        answer(newArrayOf({block([&](Expr amount) { balance += amount; }), block([&] { return balance; })}));
    });
    const auto useTwo = [](Expr self) {
        const Variable first = self.send("newAccount");
        const Variable second = self.send("newAccount");
        self.send("collectAll");  // The boxes are old now, and need the write barrier.
        forRange(1, 10, [&](Expr i) { first.at(1)(i); });
        second.at(1)(1);
        // The balances are now young objects held by old boxes, so this collection finds them only
        // if the writes were recorded.
        self.send("collectYoung");
        report(first.at(2)());
        report(second.at(2)());
    };
    EXPECT_EQ(reportOf(useTwo), (Literals{55.5, 1.5}));
}

TEST_P(Instructions, DeepRecursionGrowsTheStackAndKeepsItsFrames) {
    const int depth = collectsAtEveryAllocation() ? 1500 : 300'000;
    image.define("SmallInteger", "descend", [](Expr self) {
        ifTrue(self == 0, [&] {
            // Collects while the stack is at its deepest, so that all the waiting frames and their
            // variables have to survive it.
            self.send("collectAll");
            answer(0.0);
        });
        const Variable mine = self + 0.5;
        answer((self - 1).send("descend") + mine);
    });
    const auto twice = [&](Expr self) {
        report(Expr{depth}.send("descend"));
        self.send("collectAll");  // This trims the chunk, which then has to grow again.
        report(Expr{depth}.send("descend"));
    };
    // The levels 1 to depth add self + 0.5 each, so 1500 gives 1500 * 1502 / 2 = 1126500. The 2.0
    // makes the product a double, as 300'000 * 300'002 overflows an int.
    EXPECT_EQ(reportOf(twice), Literals(2, depth * (depth + 2.0) / 2));
}

TEST_P(Instructions, IndexEveryKindOfCollectionOnceItIsCached) {
    image.define("Object", "primitiveFailed", [] { return failure; });
    // Two fixed fields come before the indexed ones, so index 1 of a Row must not reach the first
    // field.
    image.defineClass("Row", {Layout::FixedAndIndexed, 2});
    const struct {
        const char* className;
        Literal good;
        Literal bad;
    } cases[] = {
        {"Array", 2.5, nil},
        {"Row", "text", nil},
        {"ByteArray", 255, 256},
        {"ByteArray", 0, -1},
        {"WordArray", 77, -1},
        {"WordArray", 0xFFFFFFFFU, int64_t{1} << 32},
        {"String", character('A'), 65},
    };
    for (const auto& [className, good, bad] : cases) {
        const auto exercise = [&, &name = className, &value = good, &unfit = bad] {
            const Variable collection = newObject(name, 3);
            forRange(1, 3, [&](Expr i) { collection.atPut(i, value); });
            // The refused store must leave element 3 alone, since the loop below still expects the
            // good value there.
            if (!unfit.isNil()) report(collection.atPut(3, unfit));
            forRange(0, 4, [&](Expr i) { report(collection.at(i)); });
            report(collection.atPut(4, value));
        };
        // Reads at 0 to 4, of which 0 and 4 are out of range, and then the write at 4.
        Literals expected{failure, good, good, good, failure, failure};
        if (!bad.isNil()) expected.insert(expected.begin(), failure);
        EXPECT_EQ(reportOf(exercise), expected) << className;
    }
}

TEST_P(Instructions, AClassThatOverridesAtIsNeverAnsweredFromTheCache) {
    image.defineClass("Doubling", {Layout::Indexed}, "Array");
    image.define("Doubling", "at:", [](Expr, Expr index) { return sendSuper("at:", {index}) * 2; });
    const auto readOften = [&] {
        const Variable doubling = newObject("Doubling", 1);
        doubling.atPut(1, 4);
        // Twice, so that the second finds the lookup in the method cache.
        forRange(1, 2, [&](Expr) {
            report(doubling.at(1));
            // basicAt: and the lookup that starts in Array read the plain 4. Whatever they leave
            // in the cache must not answer the next at:, which has to double it to 8.
            report(doubling.send("basicAt:", 1));
            report(doubling.send("perform:withArguments:inSuperclass:", symbol("at:"), arrayOf({1}),
                                 global("Array")));
        });
        report(doubling.at(1));
    };
    EXPECT_EQ(reportOf(readOften), (Literals{8, 4, 4, 8, 4, 4, 8}));
}

TEST_P(Instructions, StreamsStepByPrimitiveOnlyOverACachedCollection) {
    if (collectsAtEveryAllocation()) setCollectAtEveryAllocation(false);  // A collection empties the cache.
    const auto step = [] {
        const Variable text = "ab";
        const Variable stream = newObject("Stream");
        stream.setField(0, text);
        stream.setField(1, 0);
        stream.setField(2, 2);
        // Fails, since no at: or at:put: has touched the text yet.
        const Variable before = primitive(65, stream);
        // Writes back what is there, just to get the text cached.
        text.atPut(1, text.at(1));
        // The elements are evaluated in order: 'a' is read, the 1 is refused without moving the
        // position, 'z' overwrites the 'b', and the last read finds the end at 2.
        report(newArrayOf({before, primitive(65, stream), primitive(66, stream, 1),
                           primitive(66, stream, character('z')), primitive(65, stream), stream.send("atEnd"),
                           text}));
    };
    EXPECT_EQ(reportOf(step),
              Literals{arrayOf({failure, character('a'), failure, character('z'), failure, true, "az"})});
}

}  // namespace
}  // namespace gorvel::test
