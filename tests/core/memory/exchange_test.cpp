// Identity exchange: what it refuses, and the cases in which the remembered set matters.
#include "core/memory/exchange.h"

#include "core/memory/collector.h"
#include "core/memory/heap_size.h"
#include "tests/core/memory/heap_test.h"

namespace gorvel::test {
namespace {

using namespace core;
using Exchange = HeapTest;
using enum ExchangeKind;

// Copies the words from memoryStart up to and including the one at heap.freeBlock, so that a
// changed header of the free block would show as well.
std::vector<uint32_t> heapWords() { return {pointerTo(memoryStart), pointerTo(heap.freeBlock + WordSize)}; }

TEST_F(Exchange, UnsuitableArraysChangeNothing) {
    const Oop x = newString("x");
    const Oop y = newString("y");
    const Oop z = newString("z");
    // Each row breaks one condition of the exchange. In "two targets", x would have to become both
    // y and z; in "two partners", z would have to change places with x and with y.
    struct Case {
        const char* what;
        Oop from, to;
        ExchangeKind kind;
    };
    for (const Case& each : std::initializer_list<Case>{
             {"no object", tagInteger(1), newArrayOf({}), TwoWay},
             {"no Array", newArrayOf({x}), newObject("WeakArray", 1), OneWay},
             {"different sizes", newArrayOf({x}), newArrayOf({y, z}), TwoWay},
             {"a SmallInteger to forward", newArrayOf({tagInteger(1), x}), newArrayOf({y, z}), OneWay},
             {"a SmallInteger for a target", newArrayOf({x, y}), newArrayOf({z, tagInteger(1)}), OneWay},
             {"two targets", newArrayOf({x, x}), newArrayOf({y, z}), OneWay},
             {"two partners", newArrayOf({x, y}), newArrayOf({z, z}), TwoWay},
             {"its own partner", newArrayOf({x}), newArrayOf({x}), TwoWay},
         }) {
        // The rows and their arrays were all made before the loop began, and the snapshot is taken
        // after that. A difference can therefore only come from the refused exchange itself.
        const std::vector<uint32_t> before = heapWords();
        EXPECT_FALSE(exchangeIdentities(each.from, each.to, each.kind)) << each.what;
        EXPECT_TRUE(heapWords() == before) << each.what;
    }
}

// Two pairs take 32 bytes. With 36 bytes left the exchange is still refused and with 44 it
// succeeds, so the blocks alone must not use up the free space.
TEST_F(Exchange, EachPairNeeds16BytesAboveTheObjects) {
    for (const ExchangeKind kind : {OneWay, TwoWay}) {
        for (const auto& [room, fits] : {std::pair{36U, false}, {44U, true}}) {
            loadTestHeap();
            const Oop from = newArrayOf({newString("a"), newString("b")});
            const Oop to = newArrayOf({newString("c"), newString("d")});
            // Without the reserve, the blocks have to come out of what the ballast leaves. The
            // free block is placed again at its own address after this change and before the
            // ballast is measured by freeBytes().
            heap.forwardingReserve = 0;
            placeFreeBlock(heap.freeBlock);
            newBallastLeaving(room);
            EXPECT_EQ(exchangeIdentities(from, to, kind), fits);
            EXPECT_EQ(heapFault(), "");
        }
    }
}

// The pairs are a to b, b to d and c to d. They are applied once and not followed further: the
// slot of a ends up with b, although b itself is forwarded to d. Where two sources share the
// target d, it takes the hash of the first one, b.
TEST_F(Exchange, OneWayTargetsMayRepeatAndBeForwardedThemselves) {
    const Oop a = newString("a");
    const Oop b = newString("b");
    const Oop c = newString("c");
    const Oop d = newString("d");
    const uint32_t hashOfA = identityHashOf(a);
    const uint32_t hashOfB = identityHashOf(b);
    const Oop holder = newArrayOf({a, b, c, d});
    ASSERT_TRUE(exchangeIdentities(newArrayOf({a, b, c}), newArrayOf({b, d, d}), OneWay));
    EXPECT_THAT((std::vector(fieldsOf(holder), fieldsOf(holder) + 4)), ::testing::ElementsAre(b, d, d, d));
    EXPECT_EQ(identityHashOf(b), hashOfA);
    EXPECT_EQ(identityHashOf(d), hashOfB);
}

// Works only while 2600 is more than the remembered set can hold. If RememberedSetCapacity grows
// beyond that, raise the count, or the overflow is no longer tested.
TEST_F(Exchange, YoungObjectsAreFoundInOldOnesThatTheRememberedSetMissed) {
    setAnchor(newObject("Array", 2600));
    for (uint32_t i = 0; i < 2600; ++i) storeField(anchor(), i, newObject("Box"));
    collectAll();
    const Oop x = newString("x");
    const Oop y = newString("y");
    for (const Oop box : wordsOf(anchor())) storeField(box, 0, x);

    ASSERT_TRUE(exchangeIdentities(newArrayOf({x}), newArrayOf({y}), TwoWay));
    EXPECT_TRUE(std::ranges::all_of(wordsOf(anchor()), [&](Oop box) { return fieldOf(box, 0) == y; }));
}

TEST_F(Exchange, AnOldObjectThatGetsAYoungReferenceIsRemembered) {
    // One that is forwarded at that moment, and one whose class is exchanged.
    setAnchor(newArrayOf({newObject("Box"), newObject("Rectangle")}));
    // The box refers to itself. When it changes places with the young string, this field is
    // redirected to the string, so the old box gets a young reference while it is being forwarded.
    initField(fieldOf(anchor(), 0), 0, fieldOf(anchor(), 0));
    collectAll();
    const Oop box = fieldOf(anchor(), 0);
    const Oop rectangle = fieldOf(anchor(), 1);
    const Oop oldClass = classNamed("Rectangle");

    // Unreferenced and allocated below the young objects that follow, so that collectYoung() has
    // to move those down. A reference in an old object that was not remembered would then keep the
    // former address.
    newString("garbage below");
    ASSERT_TRUE(exchangeIdentities(newArrayOf({box, oldClass}),
                                   newArrayOf({newString("young"), copyObject(oldClass)}), TwoWay));
    EXPECT_EQ(heapFault(), "");
    collectYoung();
    // The variable box still names the old object, as the exchange redirects references in the
    // heap but no local variables. Nothing needs to hold it, because a young collection leaves old
    // objects in place.
    EXPECT_EQ(textOf(fieldOf(box, 0)), "young");
    EXPECT_EQ(classOfObject(rectangle), classNamed("Rectangle"));
    EXPECT_NE(classOfObject(rectangle), oldClass);
}

}  // namespace
}  // namespace gorvel::test
