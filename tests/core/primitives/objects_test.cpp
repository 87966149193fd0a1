// The numbered primitives on numbers and objects.
#include <cmath>
#include <limits>
#include <numbers>

#include "core/memory/object.h"
#include "tests/support/module_test.h"

namespace gorvel::test {
namespace {

using Bytes = std::vector<uint8_t>;
using Words = std::vector<uint32_t>;

// Runs numbered primitives on literal operands and compares the answer, or the receiver
// afterwards, with an expected literal. Tables of Case serve for arithmetic, reading, storing and
// instantiation, where `failure` as the expected value means that the primitive must refuse. Tests
// that need an object to keep its identity across calls make it first and hold it in a Handle.
// Several collect garbage between a change and its check, so that a damaged object or header has a
// chance to show.
struct Case {
    uint32_t index;
    Literals operands;
    Literal expected;
};

struct ObjectPrimitives : ModuleTest {
    static void expectAnswers(std::initializer_list<Case> cases) {
        // Cases run in order on the same heap, so a table may rely on what an earlier case set, as
        // the one for the memory's parameters does.
        for (const auto& [index, operands, expected] : cases)
            EXPECT_EQ(callNumberedWith(index, operands), expected) << index << " on " << arrayOf(operands);
    }
};
GORVEL_RUN_BOTH_WAYS(ObjectPrimitives);

// Division by 13 truncates toward zero: -7 by 2 gives -3, where flooring would give -4.
// MinSmallInteger by -1 would be 2^30, one past MaxSmallInteger, and fails. 51 drops the fraction
// before it checks the range, so 2^30 - 0.1 still fits. 53 answers the binary exponent: 0.75 is
// 1.5 times 2^-1, hence -1.
TEST_P(ObjectPrimitives, ComputeWithNumbers) {
    constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();
    expectAnswers({
        {7, {5, largeInteger(false, Bytes{5, 0, 0, 0})}, true},
        {7, {5, 5.0}, failure},
        {13, {-7, 2}, -3},
        {13, {MinSmallInteger, -1}, failure},
        {16, {0xFFFFFFFFU, 1}, 0xFFFFFFFEU},
        {18, {1.5, "y"}, pointOf(1.5, "y")},
        {18, {nil, 1}, failure},
        {40, {-3}, -3.0},
        {41, {1, 2}, 3.0},
        {51, {0x1p30 - 0.1}, MaxSmallInteger},
        {51, {-0x1p30 - 0.9}, MinSmallInteger},
        {51, {0x1p30}, failure},
        {51, {NotANumber}, failure},
        {51, {3}, failure},
        {52, {-2.25}, -0.25},
        {53, {0.75}, -1},
        {53, {8.0}, 3},
        {53, {0.0}, -1},
        {54, {1.5, 3}, 12.0},
        {55, {6.25}, 2.5},
        {55, {-1.0}, failure},
        {55, {NotANumber}, failure},
        {56, {std::numbers::pi / 2}, 1.0},
        {57, {1.0}, std::numbers::pi / 4},
        {58, {std::numbers::e}, 1.0},
        {59, {1.0}, std::numbers::e},
    });
    // The logarithm of a negative number succeeds with NaN, while the square root of one fails.
    // NaN equals nothing, so it can't stand in the table.
    EXPECT_TRUE(std::isnan(callNumbered(58, -1.0).floatValue()));
}

TEST_P(ObjectPrimitives, ReadElementsAndFields) {
    defineClass("Row", {Layout::FixedAndIndexed, 2});
    // Two fixed fields come first, so "c" is element 1 for 60, while 73 reaches the fixed fields
    // "a" and "b" alone.
    const Handle row = make(instanceOf("Row", {"a", "b", "c"}));
    // The first field is the stack pointer. With 2 there, just two of the four slots count: 62
    // answers 2 and element 3 is refused, although 79 reports all four.
    const Handle chunk = make(instanceOf("StackChunk", {2, 0, 0, "one", "two", nil, nil}));
    // 132 looks for the very same object, so another string "c" doesn't count, nor does a weak
    // reference. 143 reads signed 16-bit items: bytes 0 and 0x80 form 0x8000, which is -32768.
    expectAnswers({
        {60, {row, 1}, "c"},
        {60, {row, 2}, failure},
        {60, {row, largeInteger(false, Bytes{1, 0, 0, 0})}, "c"},
        {60, {chunk, 2}, "two"},
        {60, {chunk, 3}, failure},
        {60, {Words{0x80000000}, 1}, 0x80000000U},
        {62, {"abcde"}, 5},
        {62, {chunk}, 2},
        {62, {pointOf(1, 2)}, failure},
        {79, {chunk}, 4},
        {63, {"abc", 2}, character('b')},
        {63, {Words{256}, 1}, failure},
        {73, {row, 2}, "b"},
        {73, {row, 3}, failure},
        {73, {arrayOf({1}), 1}, failure},
        {132, {row, row[2]}, true},
        {132, {row, "c"}, false},
        {132, {instanceOf("WeakArray", {row}), row}, false},
        {132, {Words{3}, 1}, false},
        {143, {Bytes{1, 0, 0, 0x80}, 2}, -32768},
        {143, {Words{0}, 3}, failure},
        {165, {Words{0xFFFFFFFF}, 1}, -1},
        {165, {Words{0x80000000}, 1}, int64_t{INT32_MIN}},
        {165, {zeroBytes(4), 1}, failure},
        {110, {row, row}, true},
        {111, {3}, global("SmallInteger")},
        {148, {row}, instanceOf("Row", {"a", "b", "c"})},
    });
}

TEST_P(ObjectPrimitives, StoreOnlyWhatFits) {
    // Each case gives the receiver as it is afterwards, or `failure`.
    const Case cases[] = {
        {61, {zeroBytes(2), 2, 255}, Bytes{0, 255}},
        {61, {zeroBytes(2), 2, 256}, failure},
        {64, {"ab", 1, character('z')}, "zb"},
        {64, {"ab", 1, 65}, failure},
        {64, {arrayOf({nil}), 1, nil}, failure},
        {74, {pointOf(1, 2), 2, 0.5}, pointOf(1, 0.5)},
        {74, {pointOf(1, 2), 3, 0.5}, failure},
        {144, {zeroWords(1), 2, -32768}, Words{0x80000000}},
        {144, {zeroWords(1), 2, 32768}, failure},
        {166, {zeroWords(1), 1, 0xFFFFFFFEU}, Words{0xFFFFFFFE}},
        {166, {zeroWords(1), 1, -2}, Words{0xFFFFFFFE}},
        {145, {zeroBytes(5), 7}, Bytes(5, 7)},
        {145, {zeroBytes(5), 256}, failure},
        {145, {zeroWords(2), 0x80000000U}, Words(2, 0x80000000)},
        {105, {"abcde", 2, 3, "wxyz", 3}, "ayzde"},
        {105, {arrayOf({1, 2}), 2, 2, arrayOf({0.5}), 1}, arrayOf({1, 0.5})},
        {105, {"abcde", 1, 0, "wxyz", 1}, failure},
        {105, {"abcde", 2, 4, "wxyz", 3}, failure},
        {105, {"abcde", 5, 6, "wxyz", 1}, failure},
        {105, {"abcde", 1, 1, zeroWords(1), 1}, failure},
    };
    // The case is copied because its first operand is replaced below, while the table is const.
    for (auto [index, operands, expected] : cases) {
        const Literal before = operands[0];
        const Handle receiver = make(before);
        collectGarbage();  // Only an old receiver shows a missing write barrier.
        // Passing the handle lets the receiver be examined after the call.
        operands[0] = receiver;
        EXPECT_EQ(callNumberedWith(index, operands).failed(), expected == failure)
            << index << " on " << before;
        // A refused store must leave the receiver as it was. For 105, "abcde" from 2 to 3 takes
        // "yz" from position 3 of "wxyz" and becomes "ayzde"; from 2 to 4 it would need a third
        // character that isn't there.
        EXPECT_EQ(receiver, expected == failure ? before : expected) << index;
        EXPECT_EQ(heapFault(), "");
    }
}

TEST_P(ObjectPrimitives, ARangeIsCopiedUpwardEvenOverItself) {
    const Handle text = make("abcdef");
    // The third and fourth characters become "ab" first, and the fifth and sixth are then copied
    // from those new ones. A copy that kept the old source would give "ababcd".
    EXPECT_EQ(callNumbered(105, text, 3, 6, text, 1), "ababab");
}

TEST_P(ObjectPrimitives, InstantiateWhatCanBe) {
    // A count of 0x40000001 must not wrap: times four bytes it is 2^32 + 4, which 32 bits would
    // cut to 4. An array with three slots or the name of a class doesn't pass for a class.
    expectAnswers({
        {70, {global("Point")}, pointOf(nil, nil)},
        {71, {global("ByteArray"), 301}, zeroBytes(301)},
        {71, {global("Array"), 2}, arrayOf({nil, nil})},
        {71, {global("Point"), 1}, failure},
        {71, {global("Array"), -1}, failure},
        {71, {global("Array"), 0x40000001U}, failure},
        {71, {global("WordArray"), MaxSmallInteger}, failure},
        {70, {arrayOf({nil, nil, 0})}, failure},
        {70, {"Point"}, failure},
    });
}

TEST_P(ObjectPrimitives, RaisingAChunksStackPointerClearsTheSlotsThatComeToLife) {
    for (const bool asField : {false, true}) {
        const Handle chunk = make(instanceOf("StackChunk", {3, 0, 0, 1, 2, 3, nil}));
        const auto store = [&](int used) {
            return asField ? callNumbered(74, chunk, 1, used) : callNumbered(76, chunk, used);
        };
        store(1);
        // Slots 2 and 3 still hold old values after the pointer drops to 1. Raising it again must
        // show nil there, while slot 1 keeps its value.
        store(3);
        EXPECT_EQ(callNumbered(60, chunk, 1), 1);
        EXPECT_EQ(callNumbered(60, chunk, 3), nil);
        // The chunk has four slots, so a pointer of 5 is out of range.
        EXPECT_EQ(callNumbered(76, chunk, 5), failure);
    }
}

TEST_P(ObjectPrimitives, ChangeClassOnlyToOneOfTheSameShape) {
    defineClass("List", {Layout::Indexed});
    defineClass("Narrow", {Layout::FixedAndIndexed, 1});
    defineClass("Wide", {Layout::FixedAndIndexed, 4});
    // Long enough to have a big header, which holds a class word, so it can take a class that a
    // short array couldn't.
    const Literal bigArray = arrayOf(Literals(100));
    const struct {
        Literal receiver;
        Literal model;
        bool changes;
    } cases[] = {
        {instanceOf("Rectangle", {1, 2}), pointOf(0, 0), true},
        {pointOf(1, 2), instanceOf("Association", {0, 0}), true},
        {pointOf(1, 2), instanceOf("Rectangle", {0, 0}), false},  // It has no room for a class word.
        {instanceOf("Rectangle", {1, 2}), instanceOf("Stream", {0, 0, 0}), false},
        {bigArray, instanceOf("List"), true},
        {instanceOf("List", Literals(100)), arrayOf({}), true},
        {zeroBytes(5), "", true},
        {zeroBytes(4), zeroWords(1), false},
        {instanceOf("Narrow", Literals(4)), instanceOf("Wide", Literals(4)), true},
        {instanceOf("Narrow", Literals(3)), instanceOf("Wide", Literals(4)), false},
    };
    // Wide needs four fixed fields, so a Narrow object with four slots in all can change, and one
    // with three can't. Four bytes and one word fill the same space but differ in format.
    for (const auto& [literal, model, changes] : cases) {
        const Handle receiver = make(literal);
        EXPECT_EQ(callNumbered(115, receiver, model).failed(), !changes) << literal << " like " << model;
        collectGarbage();
        // After a refusal the old class must still be there, even once the collector has gone over
        // the object.
        EXPECT_EQ(receiver.className(), (changes ? model : literal).name());
    }
}

TEST_P(ObjectPrimitives, ChangeClassRefusesACompactIndexThatNamesNoClass) {
    // Only the first few of the 31 compact indexes name a class; the format word of each class here claims
    // one that does not. A big header takes the index as well as the class word.
    const struct {
        const char* name;
        Shape claimed;
        Literal receiver;
    } cases[] = {
        {"Stray", {Layout::Fixed, 2, 20}, pointOf(1, 2)},
        {"Last", {Layout::Fixed, 2, 31}, pointOf(1, 2)},
        {"Long", {Layout::Indexed, 0, 20}, arrayOf(Literals(100))},
        {"Fickle", {Layout::Weak, 0, 20}, instanceOf("WeakArray", Literals(100))},
    };
    for (const auto& [name, claimed, literal] : cases) {
        const Handle aClass = defineClass(name, {claimed.layout, claimed.fixedFields});
        const Handle model = make(instanceOf(name, Literals(claimed.fixedFields)));
        // Set only after the model exists, so that the model is made with an ordinary header and
        // the bad index appears in the class alone.
        aClass.set(core::ClassField::Format, claimed.formatField());
        const Handle receiver = make(literal);
        EXPECT_EQ(callNumbered(115, receiver, model), failure) << name;
        collectGarbage();
        EXPECT_EQ(receiver.className(), literal.name()) << name;
    }
}

TEST_P(ObjectPrimitives, EnumerateInstancesInAddressOrder) {
    const Handle rare = defineClass("Rare", Shape::fixed(1));
    EXPECT_EQ(callNumbered(77, rare), failure);
    const Handle first = make(instanceOf("Rare", {1}));
    const Handle second = make(instanceOf("Rare", {2}));
    // Objects may move here; the handles follow them, and the order of first and second must
    // survive.
    collectGarbage();
    EXPECT_EQ(callNumbered(77, rare), first);
    EXPECT_EQ(callNumbered(78, first), second);
    EXPECT_EQ(callNumbered(78, second), failure);
    EXPECT_EQ(callNumbered(77, global("UndefinedObject")), failure);
}

TEST_P(ObjectPrimitives, ScanCharactersUpToAStopOrTheMargin) {
    // One entry for each of the 256 character codes, then one for the end of the run and one for
    // the margin.
    Literals stops(258);
    stops[' '] = "space";
    stops[256] = "end";
    stops[257] = "margin";
    Literals glyphs(256, 0);
    glyphs['w'] = 1;
    glyphs['?'] = 2;  // There is no such glyph.
    const struct {
        const char* text;
        int rightX;
        Literal stop;
        int x;
        int index;
    } cases[] = {{"iwi", 99, "end", 29, 3},
                 {"iw i", 99, "space", 25, 3},
                 {"iwi", 24, "margin", 25, 3},
                 {"iwi", 23, "margin", 14, 2},
                 {"i?i", 99, failure, 10, 0}};
    for (const auto& [text, rightX, stop, x, index] : cases) {
        // The table 0, 3, 13 makes glyph 0 three wide and glyph 1 ten, and the last operand adds 1
        // after each character. From x 10, "iwi" goes to 14, 25 and 29. The margin is compared
        // before that 1 is added: "w" ends at 24, so it fits a right edge of 24 but not one of 23.
        const Handle scanner = make(instanceOf("Scanner", {10, 0, arrayOf({0, 3, 13}), arrayOf(glyphs)}));
        EXPECT_EQ(
            callNumbered(103, scanner, 1, std::string_view{text}.size(), text, rightX, arrayOf(stops), 1),
            stop);
        // Glyph 2 would need a fourth entry in the table. The call then fails and leaves x and
        // index untouched, although the first "i" was already passed.
        EXPECT_EQ(scanner[0], x) << text;
        EXPECT_EQ(scanner[1], index) << text;
    }
}

TEST_P(ObjectPrimitives, ReadAndTuneTheMemorysParameters) {
    // Setting a parameter answers its former value. 24 can be set but not read by itself; its
    // value shows only in the whole array below.
    expectAnswers({
        {254, {nil, 24, 1 << 20}, 8 << 20},
        {254, {nil, 24, 0}, failure},
        {254, {nil, 24}, failure},
        {254, {nil, 23, -7}, 0},
        {254, {nil, 23}, -7},
        {254, {nil, 6, 10}, 2000},
        {254, {nil, 7, 10}, failure},
        {254, {nil, 0}, failure},
    });
    const int64_t fullCollections = callNumbered(254, nil, 7).integer();
    callNumbered(130);
    const Handle all = callNumbered(254);
    ASSERT_EQ(all.size(), 25U);
    // Parameter 7 sits at index 6, since the array is indexed from 0 here. Any increase will do,
    // as other collections may also run.
    EXPECT_GT(all[6].integer(), fullCollections);
    EXPECT_EQ(all[23], 1 << 20);
    EXPECT_EQ(all[24], 4 << 20);
}

}  // namespace
}  // namespace gorvel::test
