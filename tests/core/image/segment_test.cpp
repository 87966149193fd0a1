// The format of segments, their limits, and damaged ones. Round trips are also part of graph_model_test.cpp.
#include "core/image/segment.h"

#include "core/interpreter/registers.h"
#include "core/memory/collector.h"
#include "gorvel/numeric.h"
#include "tests/core/memory/heap_test.h"

namespace gorvel::test {
namespace {

using namespace core;
using ::testing::ElementsAre;
using Words = std::vector<uint32_t>;

// The top bit marks a reference that leaves the segment. The rest is a byte offset from the array
// of out-pointers, whose header takes the first 4 bytes: OutPointer | 4 is its first element and
// OutPointer | 8 its second.
constexpr uint32_t OutPointer = 0x80000000;
// 9804, below the fourth character of doesNotUnderstand:.
constexpr uint32_t Version = 9804 | 's' << 24;

// Headers without a hash, for the kernel's compact classes. The sizes are in bytes.
constexpr uint32_t arrayHeader(uint32_t size) { return 0x3203 | size; }
// The size counts the header as well: a chunk of 20 bytes has four fields, three of them fixed,
// which leaves one slot for the stack.
constexpr uint32_t chunkHeader(uint32_t size) { return 0x4303 | size; }
// The 12 bytes are the header and two words, and the format takes off 3 unused bytes: 8 - 3 = 5.
// With 4 more the string reaches beyond the example segment, and with 8 less it would have 0 - 3
// bytes. Both are refused below.
constexpr uint32_t FiveCharacters = 0x2B0F;
// This header has no compact index, so a class word stands before it, with the same header type in
// its low bits. The 12 bytes are the header and two fields.
constexpr uint32_t RectangleHeader = 0x10D;

Words contentsOf(Oop object) { return {wordsOf(object).begin(), wordsOf(object).end()}; }

// Returns a bare Oop, which a test has to anchor before it collects.
Oop wordArrayOf(const Words& words) {
    const Oop array = newObject("WordArray", static_cast<uint32_t>(words.size()));
    std::ranges::copy(words, fieldsOf(array));
    return array;
}

// An Array of a Rectangle (from true to 5) and 'hello'. Its out-pointers are true and Rectangle.
Words exampleSegment() {
    // A reference inside the segment is a byte offset from the WordArray, whose header takes 4
    // bytes, so word i stands at 4 + 4 * i. The Array's header is word 1, at 8. Its elements 24
    // and 36 lead to the headers of the Rectangle, word 5, and of the string, word 8. The end is
    // at 4 + 4 * 11 = 48.
    return {Version,
            arrayHeader(12),
            24,
            36,
            OutPointer | 8 | HeaderTypeClass,
            RectangleHeader,
            OutPointer | 4,
            tagInteger(5),
            FiveCharacters,
            0x6C6C6568,
            0x6F};
}

// The number in third place is no part of the example. It gives a damaged segment an out-pointer,
// at offset 12, that cannot be a class. Offset 16 is then the first beyond the end.
Oop exampleOutPointers() { return newArrayOf({heap.trueObject, classNamed("Rectangle"), tagInteger(0)}); }

// A successful store cuts both buffers to the length that it used. They are bare Oops, so the
// tests that collect put them in the anchor first and fetch them from there afterwards.
class Segment : public HeapTest {
protected:
    void SetUp() override {
        HeapTest::SetUp();
        segment_ = newObject("WordArray", 1000);
        outPointers_ = newObject("Array", 100);
    }

    Oop segment_ = 0;
    Oop outPointers_ = 0;
};

TEST_F(Segment, HoldsOffsetsToItsOwnObjectsAndToOutPointers) {
    const Oop rectangle = newObject("Rectangle");
    initField(rectangle, 0, heap.trueObject);
    initField(rectangle, 1, tagInteger(5));
    const Oop roots = newArrayOf({rectangle, newString("hello")});
    // Clears the hashes, so that the headers can be compared with fixed words.
    for (const Oop object : {roots, rectangle, fieldOf(roots, 1)}) headerOf(object) &= ~HashBits;
    setAnchor(rectangle);  // a root is copied even if the outside knows it

    ASSERT_TRUE(storeSegment(roots, segment_, outPointers_));
    EXPECT_EQ(contentsOf(segment_), exampleSegment());
    // true comes first, though Rectangle's class word stands earlier in the segment. The order
    // matters, as the offsets in the segment count these places.
    EXPECT_THAT(contentsOf(outPointers_), ElementsAre(heap.trueObject, classNamed("Rectangle")));
}

TEST_F(Segment, LoadsInEitherByteOrderWhateverItsOwnHeader) {
    // The other machine has another character in its version word, and the same bytes in its strings.
    Words foreign = exampleSegment();
    foreign.front() = 9804 | 'd' << 24;
    // The last two words hold the characters of 'hello' and are left alone, since bytes keep their
    // order between machines.
    std::transform(foreign.begin(), foreign.end() - 2, foreign.begin(), reverseBytes);
    // The image may have turned the words round itself.
    Words foreignWords = foreign;
    // Now the numbers are right again and the characters are turned round. The version reads as
    // 9804 too, so the 'd' above it is what tells the loader to turn the strings.
    std::ranges::transform(foreign, foreignWords.begin(), reverseBytes);

    for (const Words& words : {exampleSegment(), foreign, foreignWords}) {
        const Oop segment = wordArrayOf(words);
        const Oop roots = loadSegment(segment, exampleOutPointers());
        // The objects are used where they lie: the roots are 4 bytes of header and 4 of version
        // past the segment, which keeps the version word as its one slot.
        ASSERT_EQ(roots, segment + 8);
        EXPECT_EQ(pointerSlotCount(segment), 1U);
        EXPECT_EQ(classOfObject(fieldOf(roots, 0)), classNamed("Rectangle"));
        EXPECT_THAT(contentsOf(fieldOf(roots, 0)), ElementsAre(heap.trueObject, tagInteger(5)));
        EXPECT_EQ(textOf(fieldOf(roots, 1)), "hello");
    }
}

TEST_F(Segment, DamageIsRefusedAndAdoptsNothing) {
    // Damages one word of the example. The places used below are 0 for the version, 1 for the
    // Array's header, 2 for its first element, 4 and 5 for the Rectangle's class word and header,
    // 6 for its first field, and 8 for the string's header.
    const auto with = [](size_t index, uint32_t word) {
        Words words = exampleSegment();
        words.at(index) = word;
        return words;
    };
    // Each bad reference is wrong in its own way: 26 is no multiple of 4, 28 is the Rectangle's
    // first field instead of its header, and 48 is just past the last word. The chunks have one
    // slot, so a stack pointer of 2 is too much.
    const std::pair<const char*, Words> cases[]{
        {"no words", {}},
        {"no objects", {Version}},
        {"another version", with(0, Version + 1)},
        {"a free chunk", {Version, arrayHeader(4), 4 | HeaderTypeFree}},
        {"half a header", {Version, arrayHeader(4), 300}},
        {"too long", with(8, FiveCharacters + 4)},
        {"marked", with(1, arrayHeader(12) | MarkBit)},
        {"remembered", with(1, arrayHeader(12) | RootBit)},
        {"two header types", with(5, RectangleHeader | HeaderTypeShort)},
        {"a compact class beside a class word", with(5, RectangleHeader | 0x8000)},
        {"a compact class that is nil", with(1, arrayHeader(12) | CompactClassBits)},
        {"fewer than no bytes", {Version, FiveCharacters - 8}},
        {"a reference with the low bits 10", with(2, 26)},
        {"a reference into an object", with(2, 28)},
        {"a reference to the segment", with(2, 0)},
        {"a reference beyond the end", with(2, 48)},
        {"out-pointer 0", with(6, OutPointer)},
        {"an out-pointer beyond the end", with(6, OutPointer | 16)},
        {"a class that is none", with(4, OutPointer | 4 | HeaderTypeClass)},
        {"a class that is a number", with(4, OutPointer | 12 | HeaderTypeClass)},
        {"a format that the class has not", with(5, RectangleHeader + 0x500)},
        {"a stack pointer beyond the end", {Version, chunkHeader(20), tagInteger(2), 1, 1, 1}},
        {"a negative stack pointer", {Version, chunkHeader(20), tagInteger(-1), 1, 1, 1}},
    };
    for (const auto& [what, words] : cases) {
        // An old segment with young out-pointers, so that a premature barrier would show.
        setAnchor(wordArrayOf(words));
        collectAll();
        const Oop outPointers = exampleOutPointers();
        initField(outPointers, 0, newString("young"));
        EXPECT_EQ(loadSegment(anchor(), outPointers), 0U) << what;
        // The segment is as long as before, so no object was cut from it ahead of the refusal.
        EXPECT_EQ(pointerSlotCount(anchor()), words.size()) << what;
        EXPECT_EQ(heapFault(), "") << what;
    }
}

TEST_F(Segment, UnsuitableArgumentsAreRefused) {
    const Oop roots = newArrayOf({newString("root")});
    // The last two are large enough objects of the wrong kind, so size alone does not make an
    // argument suitable.
    for (const Oop wrong :
         {tagInteger(1), heap.nilObject, newObject("WeakArray", 100), newObject("String", 999)}) {
        EXPECT_FALSE(storeSegment(wrong, segment_, outPointers_));
        EXPECT_FALSE(storeSegment(roots, wrong, outPointers_));
        EXPECT_FALSE(storeSegment(roots, segment_, wrong));
        EXPECT_EQ(loadSegment(wrong, outPointers_), 0U);
        EXPECT_EQ(loadSegment(wordArrayOf(exampleSegment()), wrong), 0U);
    }
    // 62 slots and the header come to 252 bytes, which a header can still hold without a size
    // word. Buffers of 64 slots are accepted further down.
    EXPECT_FALSE(storeSegment(roots, newObject("WordArray", 62), outPointers_)) << "no size word";
    EXPECT_FALSE(storeSegment(roots, segment_, newObject("Array", 62))) << "no size word";
    // Here the roots are a buffer or lead to one, which would have to be copied while it is being
    // filled.
    EXPECT_FALSE(storeSegment(outPointers_, segment_, outPointers_));
    EXPECT_FALSE(storeSegment(newArrayOf({outPointers_}), segment_, outPointers_));
    EXPECT_FALSE(storeSegment(newArrayOf({segment_}), segment_, outPointers_));
}

TEST_F(Segment, FourOutPointersHaveRoomForOneObject) {
    const Oop four = newArrayOf({heap.nilObject, heap.trueObject, heap.falseObject, classNamed("Point")});
    // This store cuts outPointers_ to four slots, and the stores below must make do with those.
    // segment_ is not used yet and keeps its 1000 words.
    ASSERT_TRUE(storeSegment(newArrayOf({four}), newObject("WordArray", 100), outPointers_));
    ASSERT_EQ(pointerSlotCount(outPointers_), 4U);

    const Oop two = newArrayOf({heap.trueObject, heap.falseObject});
    EXPECT_FALSE(storeSegment(newArrayOf({two}), segment_, outPointers_));
    // A refused store leaves nil in the array, so it holds on to no out-pointer.
    EXPECT_THAT(contentsOf(outPointers_), ::testing::Each(heap.nilObject));
    EXPECT_TRUE(storeSegment(newArrayOf({newArrayOf({heap.trueObject})}), segment_, outPointers_));
}

TEST_F(Segment, TheLastEighthLimitsObjectsAndTheRestTheirSize) {
    // Makes new buffers for each call, since a store cuts those that it is given.
    const auto fits = [](std::initializer_list<Oop> elements) {
        return storeSegment(newArrayOf(elements), newObject("WordArray", 64), newObject("Array", 64));
    };
    // With the roots these are four objects, which fit. The next line has five.
    EXPECT_TRUE(fits({newString(""), newString(""), newString("")}));
    EXPECT_FALSE(fits({newString(""), newString(""), newString(""), newString("")}));
    // Of 56 words, the version takes one, the roots two and the string's header one; one must stay free.
    EXPECT_TRUE(fits({newObject("String", 51 * WordSize)}));
    // 1 + 2 + 1 + 52 = 56 words would leave none free, while the 51 above make 55.
    EXPECT_FALSE(fits({newObject("String", 52 * WordSize)}));
}

TEST_F(Segment, WhatTheRunningFrameHoldsStaysOutsideAndIsRemembered) {
    setAnchor(newArrayOf({segment_, outPointers_}));
    // Makes the buffers old, so that a young string among the out-pointers has to be remembered.
    collectAll();
    // The push is what keeps this string outside. Reached through the roots alone, it would be
    // copied into the segment.
    pushItem(newString("pushed since the registers were saved"));
    const Oop outPointers = fieldOf(anchor(), 1);
    ASSERT_TRUE(storeSegment(newArrayOf({newArrayOf({stackItem(0)})}), fieldOf(anchor(), 0), outPointers));
    EXPECT_THAT(contentsOf(outPointers), ElementsAre(stackItem(0)));
}

TEST_F(Segment, ObjectsCutFromAnOldSegmentAreRememberedForTheirYoungReferences) {
    setAnchor(newArrayOf({segment_, outPointers_}));
    collectAll();
    const Oop segment = fieldOf(anchor(), 0);
    const Oop outPointers = fieldOf(anchor(), 1);
    // Gives the old segment a young class, so it refers to a young object before anything is cut
    // from it. The objects cut from it must still be remembered for their own references.
    storeClassWord(segment, copyObject(classNamed("WordArray")));
    // Holds the string from outside the roots, which makes it an out-pointer, and keeps its
    // address current for the comparison at the end.
    const Rooted young{newString("young")};

    ASSERT_TRUE(storeSegment(newArrayOf({newArrayOf({young.get()})}), segment, outPointers));
    EXPECT_EQ(heapFault(), "");
    const Oop roots = loadSegment(segment, outPointers);
    ASSERT_NE(roots, 0U);
    EXPECT_EQ(fieldOf(fieldOf(roots, 0), 0), young.get());
}

TEST_F(Segment, LoadedMethodsForgetTheirBindings) {
    const Oop method = newObject("CompiledMethod", 1);
    // The primitive's index goes in from bit 21, and the 1 is the tag of an integer. This index
    // marks the first literal as the binding to a function in a module.
    initField(method, MethodField::Header, NamedPrimitiveIndex << 21 | 1);
    initField(method, MethodField::FirstLiteral,
              newArrayOf({newString("Module"), newString("function"), tagInteger(9), tagInteger(12)}));
    ASSERT_TRUE(storeSegment(newArrayOf({method}), segment_, outPointers_));
    const Oop roots = loadSegment(segment_, outPointers_);
    ASSERT_NE(roots, 0U);
    // The 9 and 12 must have become 0, as what was bound in one run means nothing in another. The
    // names are left out of the comparison.
    EXPECT_THAT(contentsOf(fieldOf(fieldOf(roots, 0), MethodField::FirstLiteral)),
                ElementsAre(::testing::_, ::testing::_, tagInteger(0), tagInteger(0)));
}

}  // namespace
}  // namespace gorvel::test
