// Lookup and its cache, messages that are not understood, and the primitives that send.
#include "tests/support/program_test.h"

namespace gorvel::test {
namespace {

GORVEL_PROGRAM_SUITE(Sends);

// Receiver 1 and the arguments 2, 3 and so on are joined as decimal digits, so a swapped, lost or
// repeated argument changes the number. With two arguments the method computes (1 * 10 + 2) * 10 +
// 3 = 123, the first three digits of "1234567".
TEST_P(Sends, EveryEncodingPassesItsArgumentsInOrder) {
    Assembler code;
    Literals expected;
    // Enough selectors to run past the one-byte sends, with up to six arguments.
    constexpr int SelectorCount = 35;
    for (int i = 0; i < SelectorCount; ++i) {
        const int argumentCount = i % 7;
        const std::string selector = "selector" + std::to_string(i);
        std::vector<std::string> names;
        for (int n = 0; n < argumentCount; ++n) names.push_back("argument" + std::to_string(n));
        Assembler digits{names};
        digits.load("self");
        for (const std::string& name : names) digits.push(10).send("*").load(name).send("+");
        image.define("SmallInteger", selector, digits.returnTop());

        // The receiver goes first and the arguments follow in order. When i % 3 is 2 the selector
        // itself is pushed last and taken from the stack by the send, so both ways of naming a
        // selector are mixed within one method.
        code.push(1);
        for (int n = 0; n < argumentCount; ++n) code.push(n + 2);
        if (i % 3 == 2)
            code.push(symbol(selector)).sendPopped(argumentCount);
        else
            code.send(symbol(selector), argumentCount);
        // The pop drops what report answers, which keeps the stack level between sends in this one
        // long method.
        code.send(symbol("report"), 0).pop();
        expected.emplace_back(std::stoi(std::string{"1234567"}.substr(0, argumentCount + 1)));
    }
    image.define("Object", "report", [](Expr self) { report(self); });
    image.define("Object", "sendAll", code.returnReceiver());
    EXPECT_EQ(reportOf([](Expr self) { self.send("sendAll"); }), expected);
}

// There are 12 * 100 = 1200 pairs of class and selector, and the answer c * (s + 1) depends on
// both the implementing class and the selector. A cache entry taken for the wrong pair therefore
// shifts the sum.
TEST_P(Sends, FindTheRightMethodAmongMoreThanTheCacheHolds) {
    constexpr int ClassCount = 12;
    constexpr int SelectorCount = 100;
    Literals receivers;
    Literals selectors;
    for (int s = 0; s < SelectorCount; ++s)
        selectors.push_back(s % 2 == 0 ? Literal{s * 64} : symbol("m" + std::to_string(s)));
    // Each class inherits from the one before, and overrides the selectors whose number it divides.
    for (int c = 1; c <= ClassCount; ++c) {
        // Class 1 divides every number and so implements all selectors, which means that no lookup
        // here runs off the end of the chain. Half of the selectors are small integers, since a
        // selector need not be a symbol.
        const std::string name = "C" + std::to_string(c);
        const Object aClass = image.defineClass(name, {}, c == 1 ? "Object" : "C" + std::to_string(c - 1));
        for (int s = 0; s < SelectorCount; s += c)
            image.install(aClass, image.add(selectors[s]),
                          image.add(Assembler{}.returnValue(c * (s + 1)).method()));
        receivers.push_back(instanceOf(name));
    }
    int expected = 0;
    // This repeats the lookup by arithmetic: the implementor is the largest number up to c that
    // divides s. For c = 6 and s = 8, the numbers 6 and 5 do not divide 8 but 4 does, so 4 * 9 =
    // 36 is added. The inner loop stops at 1 at the latest.
    for (int c = 1; c <= ClassCount; ++c)
        for (int s = 0; s < SelectorCount; ++s) {
            int implementor = c;
            while (s % implementor != 0) --implementor;
            expected += implementor * (s + 1);
        }

    // The selector arrives as an argument and is sent from the stack, so a single send instruction
    // serves every pair of receiver and selector.
    image.define("Object",
                 "send:", Assembler{{"selector"}}.load("self").load("selector").sendPopped(0).returnTop());
    const auto sendAll = [&] {
        // The second round starts with the cache as the first one left it, and must still come to
        // the same sum.
        forRange(1, 2, [&](Expr) {
            Variable sum = 0;
            forRange(1, ClassCount, [&](Expr c) {
                forRange(1, SelectorCount, [&](Expr s) {
                    sum += Expr{arrayOf(receivers)}.at(c).send("send:", Expr{arrayOf(selectors)}.at(s));
                });
            });
            report(sum);
        });
    };
    EXPECT_EQ(reportOf(sendAll), Literals(2, expected));
}

// The first at: runs primitive 60 and reads nil from the fresh slot, which also brings the old
// method into the cache. The methods are then replaced behind the interpreter's back, so the
// second at: answers 2 only if the flush has dropped the old entry.
TEST_P(Sends, AChangedMethodIsSeenAfterEachKindOfFlush) {
    for (const char* flushed : {"class", "method", "selector"}) {
        // A fresh image for each kind keeps one flush from profiting by the changes of the round
        // before.
        image = Image{};
        const Object aClass = image.defineClass("Changing", {Layout::Indexed});
        const Object old = image.define("Changing", "at:", Assembler{{"index"}}.primitive(60).returnValue(0));
        // Field 1 of the class is its method dictionary, and field 1 of that holds the methods.
        const Expr methods = image.field(image.field(aClass, 1), 1);
        const std::map<std::string, Literal> receivers{
            {"class", aClass}, {"method", old}, {"selector", symbol("at:")}};
        const auto change = [&] {
            const Variable object = newObject("Changing", 1);
            const Variable before = object.at(1);
            // Every slot gets the new method, so the test need not know which slot belongs to at:.
            forRange(1, methods.size(),
                     [&](Expr i) { methods.atPut(i, Assembler{{"index"}}.returnValue(2).method()); });
            Expr{receivers.at(flushed)}.send("flushCache");
            report(newArrayOf({object.at(1), before}));
        };
        EXPECT_EQ(reportOf(change), Literals{arrayOf({2, nil})}) << flushed;
    }
}

// The handler answers the message it is given, which lets the test compare its selector, its
// arguments and the class where the lookup began.
TEST_P(Sends, WhatIsNotUnderstoodComesBackAsAMessage) {
    image.define("Object", "doesNotUnderstand:", [](Expr, Expr message) { return message; });
    // A super send starts above the class that holds the method, so the message built for this one
    // names Integer, although the receiver is a SmallInteger.
    image.define("SmallInteger", "askSuper", [] { return sendSuper("askSuper"); });
    const auto ask = [] {
        report(Expr{3}.send("frobnicate"));
        report(Expr{3}.send("add:to:", 1.5, "two"));
        report(Expr{3}.send("askSuper"));
        // The message must name other: with the argument 4, the send that failed, and not the
        // perform that led to it.
        report(Expr{3}.send("perform:with:", symbol("other:"), 4));
    };
    const auto message = [](const char* selector, Literals arguments, const char* className) {
        return instanceOf("Message", {symbol(selector), arrayOf(std::move(arguments)), global(className)});
    };
    EXPECT_EQ(
        reportOf(ask),
        (Literals{message("frobnicate", {}, "SmallInteger"), message("add:to:", {1.5, "two"}, "SmallInteger"),
                  message("askSuper", {}, "Integer"), message("other:", {4}, "SmallInteger")}));
}

// Heir has a dictionary but Stub has nil in its place, so the lookup of copy stops at Stub. The
// interpreter then sends cannotInterpret: and looks for it from the superclass of Stub on, where
// Base has it.
TEST_P(Sends, AClassWithoutADictionaryLeavesTheMessageToItsSuperclass) {
    image.defineClass("Base");
    image.define("Base", "cannotInterpret:", [](Expr, Expr message) { return message.send("selector"); });
    image.setField(image.defineClass("Stub", {}, "Base"), 1, nil);
    image.defineClass("Heir", {}, "Stub");
    EXPECT_EQ(reportOf([] { report(newObject("Heir").send("copy")); }), Literals{symbol("copy")});
}

TEST_P(Sends, QuickPrimitivesAnswerWithoutAFrame) {
    // The method returns "code" if its primitive does not answer. Number 256 gives the receiver,
    // 257 to 263 give constants, and 264 and 265 give the first and second field, here 8 and 9.
    // Number 700 answers nothing, so the method's own code runs.
    const std::pair<uint32_t, Literal> cases[] = {{256, pointOf(8, 9)},
                                                  {257, true},
                                                  {258, false},
                                                  {259, nil},
                                                  {260, -1},
                                                  {261, 0},
                                                  {262, 1},
                                                  {263, 2},
                                                  {264, 8},
                                                  {265, 9},
                                                  {700, "code"}};
    for (const auto& [index, expected] : cases) {
        image.define("Point", "quick", Assembler{}.primitive(index).returnValue("code"));
        // The first send looks the method up, and the second finds it in the cache.
        const auto twice = [] {
            const Variable point = pointOf(8, 9);
            report(newArrayOf(
                {point.send("quick"), point.send("quick"), point.send("perform:", symbol("quick"))}));
        };
        EXPECT_EQ(reportOf(twice), Literals{arrayOf(Literals(3, expected))}) << index;
    }
}

// The two versions of minus:minus: tell where a lookup began. The second argument counts double,
// so the order shows as well: 20 - 3 - 4 * 2 is 9, but with the arguments swapped it would be 10.
struct ControlledSends : ProgramTest {
    ControlledSends() {
        image.define("SmallInteger",
                     "minus:minus:", [](Expr self, Expr a, Expr b) { return self - a - b * 2; });
        image.define("Integer", "minus:minus:", [](Expr, Expr, Expr) { return "inherited"; });
    }

    // Runs a primitive whose method, if it fails, answers the receiver and arguments as it finds them.
    Expr attempt(uint32_t index, const std::vector<Expr>& operands) {
        // The selector carries the primitive's number and one "with:" for each argument, so
        // methods for different numbers or argument counts do not replace one another. Number 83
        // with three arguments becomes "try83with:with:with:".
        std::string selector = "try" + std::to_string(index);
        std::vector<std::string> names;
        for (size_t i = 1; i < operands.size(); ++i) {
            selector += "with:";
            names.push_back(std::to_string(i));
        }
        // This code runs only after a failure. It reads self and the arguments back from the frame
        // into a new Array, so a primitive that had moved or overwritten one of them before
        // failing would be found out.
        Assembler code{names};
        code.primitive(index).push(global("Array")).push(operands.size()).send("new:").name("all");
        for (size_t i = 0; i < operands.size(); ++i)
            code.load("all").push(i + 1).load(i == 0 ? "self" : names[i - 1]).send("at:put:").pop();
        image.define("Object", selector, code.returnTop());
        return operands[0].sendWith(selector, {operands.begin() + 1, operands.end()});
    }

    // The outcome is the primitive's answer or, after a failure, an array of the operands. The
    // receiver comes first in the operands, so there must be at least one.
    Literal outcomeOf(uint32_t index, const Literals& operands) {
        return reportOf([&] { report(attempt(index, {operands.begin(), operands.end()})); }).at(0);
    }
};
GORVEL_RUN_BOTH_WAYS(ControlledSends);

TEST_P(ControlledSends, PerformAndRunPrimitivesByNumber) {
    const Literal minus = symbol("minus:minus:");
    EXPECT_EQ(outcomeOf(83, {20, minus, 3, 4}), 9);
    // The performed method may itself perform: this ends up as 20 + 4.
    EXPECT_EQ(outcomeOf(83, {20, symbol("perform:with:"), symbol("+"), 4}), 24);
    EXPECT_EQ(outcomeOf(84, {20, minus, arrayOf({3, 4})}), 9);
    // With 100 the lookup starts in the class given last, so the version in SmallInteger is passed
    // over.
    EXPECT_EQ(outcomeOf(100, {20, minus, arrayOf({3, 4}), global("Integer")}), "inherited");
    // With 118 the number comes first and then an array of arguments, so this runs primitive 9 on
    // 20 and 3.
    EXPECT_EQ(outcomeOf(118, {20, 9, arrayOf({3})}), 60);
    EXPECT_EQ(outcomeOf(118, {pointOf(1, 2), 265, arrayOf({})}), 2);
    EXPECT_EQ(outcomeOf(118, {20, 83, arrayOf({minus, 3, 4})}), 9);
    // Five thousand arguments are not too many here, and the receiver comes back.
    EXPECT_EQ(outcomeOf(118, {20, 122, arrayOf(Literals(5000, 1))}), 20);
}

TEST_P(ControlledSends, ThatDoNotFitFailWithEverythingInPlace) {
    // "text" does not understand minus:minus:, and the method found in its place expects no
    // argument, so it cannot take the message either and the perform has to fail.
    image.define("String", "doesNotUnderstand:", Assembler{}.returnReceiver());  // It takes no argument.
    const Literal minus = symbol("minus:minus:");
    // The cases have too few or too many arguments, something other than an array, a start class
    // that 20 does not inherit from, and numbers that cannot run on what they are given. Among the
    // last, 266 asks a point with two fields for a third, and 264 asks the integer 20 for a field.
    const std::pair<uint32_t, Literals> cases[] = {
        {83, {20, minus, 3}},
        {83, {20, minus, 3, 4, 5}},
        {83, {20}},
        {83, {"text", minus, 3, 4}},
        {84, {20, minus, arrayOf({3})}},
        {84, {20, minus, arrayOf(Literals(5000, 1))}},
        {84, {20, minus, pointOf(3, 4)}},
        {100, {20, minus, arrayOf({3}), global("Integer")}},
        {100, {20, minus, arrayOf({3, 4}), global("Float")}},
        {100, {20, minus, arrayOf({3, 4}), nil}},
        {118, {20, 10, arrayOf({0})}},
        {118, {20, 1, arrayOf({})}},
        {118, {20, 700, arrayOf({})}},
        {118, {20, -1, arrayOf({})}},
        {118, {pointOf(1, 2), 266, arrayOf({})}},
        {118, {20, 264, arrayOf({})}},
        {118, {pointOf(1, 2), 81, arrayOf({})}},
        {118, {20, 117, arrayOf({})}},
        {81, {instanceOf("Closure", {nil})}},
        {80, {20}},
    };
    for (const auto& [index, operands] : cases)
        EXPECT_EQ(outcomeOf(index, operands), arrayOf(operands)) << index;
}

// The array holds 118 and itself, so running it asks for the same thing again without end. The
// primitive must give up at some depth and still leave the operands of the outermost call
// untouched.
TEST_P(ControlledSends, AnArrayThatRunsItselfFailsInTheEnd) {
    const auto nest = [&] {
        const Variable arguments = newArrayOf({118, nil});
        arguments.atPut(2, arguments);
        // Only the first element is reported, because the array of operands contains one that
        // holds itself.
        report(attempt(118, {20, 118, arguments}).at(1));
    };
    EXPECT_EQ(reportOf(nest), Literals{20});
}

TEST_P(ControlledSends, ClosuresTakeExactlyTheirArguments) {
    // A call with the wrong number of arguments ends up here, and the marker it answers cannot be
    // mistaken for a difference.
    image.define("Closure", "primitiveFailed", [] { return failure; });
    const auto evaluate = [] {
        const Variable subtract = block([](Expr a, Expr b) { return a - b; });
        report(subtract(5, 3));
        report(subtract.send("valueWithArguments:", arrayOf({5, 4})));
        report(subtract.send("valueWithArguments:", arrayOf({5})));
        report(subtract(5));
        report(subtract());
    };
    EXPECT_EQ(reportOf(evaluate), (Literals{2, 1, failure, failure, failure}));
}

}  // namespace
}  // namespace gorvel::test
