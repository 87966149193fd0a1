// The other tests lean on the verifier and on the moving mode, so these must be seen to work.
#include <set>

#include "core/interpreter/registers.h"
#include "core/memory/collector.h"
#include "tests/core/memory/heap_test.h"

namespace gorvel::test {
namespace {

using namespace core;
using ::testing::HasSubstr;

// Replaces the check of the fixture, as these tests damage the heap on purpose. The moving mode is
// switched off here so that it ends even when a test fails midway.
class HeapCheck : public HeapTest {
    void TearDown() override { setCollectAtEveryAllocation(false); }
};

TEST_F(HeapCheck, TheVerifierNamesEachKindOfDamage) {
    const std::pair<const char*, void (*)()> cases[]{
        {"dangling reference", [] { setAnchor(newString("text") + WordSize); }},
        {"dangling reference", [] { pushItem(heap.freeBlock); }},
        {"dangling root", [] { pushGcSafeRef(heap.trueObject + WordSize); }},
        {"without write barrier", [] { initField(heap.wellKnownObjects, AnchorIndex, newString("")); }},
        {"root bits", [] { headerOf(heap.trueObject) |= RootBit; }},
        {"stray bit", [] { headerOf(heap.trueObject) |= MarkBit; }},
        {"impossible size", [] { sizeWordOf(newObject("WordArray", 100)) += WordSize; }},
        {"damaged free chunk", [] { initField(newObject("Box"), 1, heap.nilObject); }},
        {"stack pointer", [] { dropItems(100); }},
    };
    for (const auto& [fault, damage] : cases) {
        // A fresh heap for each case, so that the fault reported comes from this damage and not
        // from the one before.
        loadTestHeap();
        damage();
        EXPECT_THAT(heapFault(), HasSubstr(fault));
    }
}

TEST_F(HeapCheck, EveryAllocationMovesEveryObjectAndSpoilsItsOldPlace) {
    setCollectAtEveryAllocation(true);
    loadTestHeap();
    setAnchor(newString("survivor"));
    std::set<Oop> places;
    for (int i = 0; i < 50; ++i) {
        // A view of the bytes at the present address. After the allocation it still looks there,
        // while anchor() leads to the new place; the two must differ, or a stale pointer could go
        // on working unnoticed.
        const std::string_view stale = textOf(anchor());
        newString("");
        EXPECT_NE(stale, "survivor");
        EXPECT_EQ(textOf(anchor()), "survivor");
        places.insert(heap.nilObject);
    }
    // nil had another address after each of the 50 allocations, so no earlier place was used
    // twice.
    EXPECT_EQ(places.size(), 50U);
    EXPECT_EQ(heapFault(), "");
}

TEST_F(HeapCheck, AStaleReferenceIsFoundAtTheNextAllocation) {
    setCollectAtEveryAllocation(true);
    const Oop stale = newString("first");
    // Moves the first string, but the local variable keeps its former address. Pushed on the
    // stack, that address becomes a root, which the next allocation has to reject.
    newString("second");
    pushItem(stale);
    EXPECT_THAT(fatalOutputOf([] { newString("third"); }), HasSubstr("dangling reference"));
}

}  // namespace
}  // namespace gorvel::test
