// Instantiation, copying, and what happens as space runs out.
#include "core/interpreter/interrupts.h"
#include "core/interpreter/registers.h"
#include "core/memory/collector.h"
#include "core/memory/heap_walk.h"
#include "tests/core/memory/heap_test.h"

namespace gorvel::test {
namespace {

using namespace core;
using ::testing::Each;
using Allocation = HeapTest;

constexpr uint32_t Megabyte = 1 << 20;

TEST_F(Allocation, HeadersFollowFromSizeAndClass) {
    struct Case {
        const char* className;
        uint32_t count;
        uint32_t lowHeaderBits;  // type, size and format
        uint32_t bytesTaken;
        uint32_t slotsOrBytes;
    };
    // The lowest two bits are the type, the next six the size in words with the header, and the
    // four above them the format. An Array of 62 takes 63 words, or 252 bytes, which fits: 0xFC
    // with type 3 gives 0xFF. With 63 slots it takes 256 bytes, too many for the size bits, so
    // these stay 0 and two extra header words bring the total to 264. In byte objects the format
    // also counts the unused bytes of the last word: 5 bytes leave 3, hence 0xB rather than 8.
    for (const Case& each : std::initializer_list<Case>{
             {"Object", 0, 0x005, 8, 0},
             {"Point", 0, 0x10F, 12, 2},
             {"Array", 62, 0x2FF, 252, 62},
             {"Array", 63, 0x200, 264, 63},
             {"WordArray", 62, 0x6FD, 256, 62},
             {"Wide", 0, 0x100, 292, 70},
             {"WeakHolder", 3, 0x419, 28, 5},
             {"String", 0, 0x807, 4, 0},
             {"String", 5, 0xB0F, 12, 5},
             {"ByteArray", 249, 0xB00, 264, 249},
             {"OtherBytes", 6, 0xE0D, 16, 6},
         }) {
        SCOPED_TRACE(std::string{each.className} + " " + std::to_string(each.count));
        const Address before = heap.freeBlock;
        // The memory ahead is filled with ones, so a slot that instantiation forgot to set would
        // show. The 100 words cover the largest case, of 292 bytes.
        std::fill_n(pointerTo(before + WordSize), 100, ~0U);
        const Oop object = newObject(each.className, each.count);
        EXPECT_EQ(headerOf(object) & 0xFFF, each.lowHeaderBits);
        EXPECT_EQ(heap.freeBlock - before, each.bytesTaken);
        EXPECT_EQ(slotOrByteCount(object), each.slotsOrBytes);
        EXPECT_EQ(classOfObject(object), classNamed(each.className));
        const std::span<uint32_t> words = wordsOf(object);
        EXPECT_THAT(std::vector(words.begin(), words.end()), Each(isPointers(object) ? heap.nilObject : 0));
    }
}

// Each step keeps 16 bits of state, and the hash is the lowest 12 of them. From 999 the state
// becomes 35764 and the hash 2996. A copy does not share the hash of its original but takes the
// next one, 3261.
TEST_F(Allocation, HashesStartFrom999InAnImageThatSavedNone) {
    const Oop first = newObject("Point");
    EXPECT_EQ(identityHashOf(first), (999U * 27181 + 13849) % 4096);
    EXPECT_EQ(identityHashOf(copyObject(first)), ((999U * 27181 + 13849) % 65536 * 27181 + 13849) % 4096);
}

// The allocation that triggers the collection is the 4001st, and it is the first one counted
// afterwards.
TEST_F(Allocation, ACollectionComesAfterEvery4000) {
    for (int i = 0; i < 4000; ++i) newString("");
    EXPECT_EQ(heap.statistics.incrementalCollections, 0);
    newString("");
    EXPECT_EQ(heap.statistics.incrementalCollections, 1);
    EXPECT_EQ(heap.allocationCount, 1);
}

// The bit says that an object is in the remembered set. A copy that inherited it would not be in
// the set, and the store barrier would take it as already entered.
TEST_F(Allocation, ACopyOfARememberedObjectIsNotTakenForRemembered) {
    setAnchor(newString("young"));
    ASSERT_NE(headerOf(heap.wellKnownObjects) & RootBit, 0U);
    EXPECT_EQ(headerOf(copyObject(heap.wellKnownObjects)) & RootBit, 0U);
}

// The push moves only the stack pointer register, so the copy must take its depth from there and
// not from what the chunk last saved. After the drop the string hangs on the copy alone, and the
// collection shows that it is traced to its last slot.
TEST_F(Allocation, ACopyOfTheRunningChunkHasItsCurrentSlots) {
    pushItem(newString("top"));
    setAnchor(copyObject(registers.activeStackChunk));
    dropItems(1);
    collectAll();
    EXPECT_EQ(textOf(referencesOf(anchor()).back()), "top");
}

TEST_F(Allocation, TheHeapGrowsForALargeObjectAndShrinksAfterIt) {
    setAnchor(newObject("ByteArray", 30 * Megabyte));
    EXPECT_NEAR(committedHeapBytes(), 34 * Megabyte, Megabyte / 2);
    EXPECT_FALSE(interrupts.signalLowSpace);

    setAnchor(heap.nilObject);
    // The big array is still young, so an incremental collection is enough to give its memory
    // back.
    collectYoung();
    EXPECT_NEAR(freeBytes(), 4 * Megabyte, 2 * 4096);
    EXPECT_NEAR(committedHeapBytes(), 4 * Megabyte, Megabyte / 2);
}

// With a threshold of 0 the collector is ready to shrink at once, but a headroom larger than the
// free space must leave the heap as it is. Without headroom, less than two pages may remain free.
TEST_F(Allocation, ShrinkingKeepsTheHeadroomWhateverItIs) {
    heap.shrinkThreshold = 0;
    heap.growHeadroom = 100 * Megabyte;
    const uint64_t committed = committedHeapBytes();
    collectAll();
    EXPECT_EQ(committedHeapBytes(), committed);

    heap.growHeadroom = 0;
    for (int i = 0; i < 2; ++i) collectAll();
    EXPECT_LT(freeBytes(), 2U * 4096);
}

TEST_F(Allocation, EatingIntoTheReserveSignalsLowSpaceOnce) {
    // The host grants no more than is already committed, so the heap cannot escape by growing.
    hostState.memory.limit = committedHeapBytes();
    setAnchor(newBallastLeaving(200'000));
    heap.lowSpaceThreshold = 150'000;
    interruptCheckCounter = 500;

    // Taking 80,000 of the 200,000 bytes leaves about 120,000, below the threshold of 150,000. The
    // threshold then drops to 0, which is why a second array of the same size raises no new
    // signal, and the counter drops to 0 so that the interrupt is noticed soon.
    const Rooted first{newObject("ByteArray", 80'000)};
    EXPECT_TRUE(interrupts.signalLowSpace);
    EXPECT_EQ(heap.lowSpaceThreshold, 0U);
    EXPECT_EQ(interruptCheckCounter, 0);

    // Until the image has heard of it, there is no point in another full collection.
    EXPECT_FALSE(ensureFreeSpace(Megabyte));
    EXPECT_EQ(heap.statistics.fullCollections, 1);

    interrupts.signalLowSpace = false;
    newObject("ByteArray", 80'000);
    EXPECT_FALSE(interrupts.signalLowSpace);
}

TEST_F(Allocation, WhatCannotBeHadEndsTheProgram) {
    // Here 2^30 slots of 4 bytes make 2^32, which is 0 in 32 bits, and rounding ~0U bytes up to
    // words would wrap as well. Neither may pass for a small request.
    expectFatal("out of memory", [] { newObject("Array", 1U << 30); });
    expectFatal("out of memory", [] { newObject("ByteArray", ~0U); });
    expectFatal("out of memory", [] {
        hostState.memory.limit = committedHeapBytes();
        newObject("ByteArray", 5 * Megabyte);
    });
    expectFatal("GC-safe reference stack overflow", [] {
        for (int i = 0; i <= GcSafeStackCapacity; ++i) pushGcSafeRef(heap.nilObject);
    });
}

TEST_F(Allocation, OnlyWordsOfTheHeapAreRead) {
    EXPECT_EQ(readWordChecked(heap.nilObject), headerOf(heap.nilObject));
    expectFatal("bad address: negative", [] { readWordChecked(memoryStart - 1); });
    // A word of 4 bytes that starts 3 before the end would reach one byte beyond it.
    expectFatal("bad address: past end of heap", [] { readWordChecked(heap.endOfMemory - 3); });
}

TEST_F(Allocation, OnlyObjectsThatMatchTheirClassAreSane) {
    const Oop words = newObject("WordArray", 4);
    for (const Oop sane : {tagInteger(-1), heap.nilObject, words, newString("abc")})
        EXPECT_TRUE(checkOopSane(sane));
    // These are zero, an address off the word grid, one inside an object, the free block, the end
    // of the heap, and an aligned address far outside.
    for (const Oop wild : {0U, words + 2, words + WordSize, heap.freeBlock, heap.endOfMemory, ~3U})
        EXPECT_FALSE(checkOopSane(wild)) << wild;
    // A class of another format, an object that is no class, and the object itself are all
    // refused, although the address is that of a real object.
    for (const Oop wrongClass : {classNamed("Array"), heap.nilObject, words}) {
        storeClassWord(words, wrongClass);
        EXPECT_FALSE(checkOopSane(words));
    }
}

}  // namespace
}  // namespace gorvel::test
