// The collector's rules and limits. That it keeps arbitrary graphs intact is shown in graph_model_test.cpp.
#include "core/memory/collector.h"

#include "core/interpreter/compiler_hooks.h"
#include "core/interpreter/indexed_access.h"
#include "core/interpreter/interrupts.h"
#include "core/interpreter/method_cache.h"
#include "core/interpreter/registers.h"
#include "core/memory/exchange.h"
#include "core/memory/heap_size.h"
#include "core/memory/heap_walk.h"
#include "core/memory/weak_references.h"
#include "tests/core/memory/heap_test.h"

namespace gorvel::test {
namespace {

using namespace core;
using Collector = HeapTest;

// Puts that many Boxes in front of the anchor's chain, each after a piece of garbage.
void lengthenChain(uint32_t links) {
    for (uint32_t i = 0; i < links; ++i) {
        // The string takes 8 bytes, one word of header and one of text, so a chain of n links
        // leaves n * 8 bytes to be squeezed out.
        newString("gap");
        const Oop link = newInstance(wellKnown(WellKnown::BoxClass), 0);
        // The anchor is read only after the allocation, which may collect and move the link it
        // holds.
        initField(link, 0, anchor());
        setAnchor(link);
    }
}

uint32_t chainLength() {
    uint32_t length = 0;
    for (Oop link = anchor(); link != heap.nilObject; link = fieldOf(link, 0)) ++length;
    return length;
}

uint32_t bytesInGaps() {
    // Starts from the whole used part and takes away each object with its extra header words. What
    // remains is covered by no object, and is 0 when the heap is fully compacted.
    uint32_t bytes = heap.freeBlock - memoryStart;
    forEachObject([&](Oop object) { bytes -= extraHeaderBytes(object) + chunkByteSize(object); });
    return bytes;
}

// With no reserve and a live object at the top, the forwarding blocks have only these bytes.
void leaveForForwarding(uint32_t bytes) {
    // The reserve has to go before the free block is placed again, and the ballast is measured
    // last, so that nothing else changes the room it leaves. Pushing it makes it a root, so it
    // survives at the top.
    heap.forwardingReserve = 0;
    placeFreeBlock(heap.freeBlock);
    pushGcSafeRef(newBallastLeaving(bytes));
}

TEST_F(Collector, AListOfAMillionLinksNeedsNoStack) {
    // Building must not set off collections of its own. A link and its gap take 16 bytes, so a
    // million of them need 16 of the 20 megabytes asked for, and the heap is kept from shrinking
    // in between.
    heap.allocationsBetweenGCs = INT32_MAX;
    ASSERT_TRUE(ensureFreeSpace(20 << 20));
    heap.shrinkThreshold = UINT32_MAX;
    lengthenChain(1'000'000);
    // Marking that called itself for each link would go a million calls deep here.
    for (const auto collect : {collectYoung, collectAll}) {
        collect();
        EXPECT_EQ(chainLength(), 1'000'000U);
    }
    EXPECT_EQ(bytesInGaps(), 0U);
}

// Exactly 2000 survivors stay young, and one more turns them all old, so that young space starts
// at the free block. The gap strings die and do not count. With nothing young left, old objects
// need no entry in the remembered set.
TEST_F(Collector, MoreThan2000SurvivorsBecomeOld) {
    lengthenChain(2000);
    collectYoung();
    EXPECT_GE(anchor(), heap.youngStart);
    lengthenChain(1);
    collectYoung();
    EXPECT_EQ(heap.youngStart, heap.freeBlock);
    EXPECT_EQ(heap.statistics.tenurings, 1);
    EXPECT_EQ(rememberedCount(), 1U) << "only the running chunk";
}

TEST_F(Collector, TheBarrierRemembersAnOldObjectOnceAndOnlyForAYoungOne) {
    const uint32_t before = rememberedCount();
    // Neither an integer nor an old object is of interest to the next incremental collection. The
    // two strings are young, but the object that holds the anchor needs only one entry for both.
    setAnchor(tagInteger(MaxSmallInteger));
    setAnchor(heap.trueObject);
    EXPECT_EQ(rememberedCount(), before);
    setAnchor(newString("one"));
    setAnchor(newString("two"));
    EXPECT_EQ(rememberedCount(), before + 1);
}

TEST_F(Collector, AFullRememberedSetMakesTheNextCollectionAFullOne) {
    // The set holds 2500 entries. With the running chunk, 2498 stores make 2499 and still fit,
    // 2499 fill it, and 2600 would go beyond but are cut off there. A full set counts as
    // overflown, because it cannot tell whether an entry was lost.
    for (const uint32_t stores : {2498U, 2499U, 2600U}) {
        loadTestHeap();
        lengthenChain(stores);
        // This makes the links old, so that the barrier enters them, and accounts for the first
        // full collection in the count below.
        collectAll();
        Oop link = anchor();
        const Oop young = newObject("Box");
        while (link != heap.nilObject) {
            // Only the barrier is called and nothing is stored, so the chain stays as it is and
            // can be followed on.
            storeCheck(link, young);
            link = fieldOf(link, 0);
        }
        // The running chunk takes one entry.
        EXPECT_EQ(rememberedCount(), std::min(stores + 1, 2500U));
        collectYoung();
        EXPECT_EQ(heap.statistics.rememberedSetOverflows, stores >= 2499 ? 1 : 0);
        EXPECT_EQ(heap.statistics.fullCollections, stores >= 2499 ? 2 : 1);
    }
}

TEST_F(Collector, OnlyAFullCollectionTrimsAStackChunkAndItLeaves256Slots) {
    struct Case {
        const char* what;
        uint32_t words;
        Oop used, growth, slack;
        uint32_t wordsAfter;
    };
    const auto n = tagInteger;
    const Oop nil = heap.nilObject;
    // With 100 slots used, 256 kept free and 4 words for the header and fixed fields, 360 words
    // remain. A growth of 500 asks for more and leaves 600. That cuts off 400 words, which a slack
    // of 400 allows and one of 401 does not. Nil for the stack pointer counts as nothing used,
    // hence 260, while a stack pointer past the end leaves the chunk alone.
    for (const Case& each : std::initializer_list<Case>{
             {"small growth", 1000, n(100), n(50), n(200), 360},
             {"large growth", 1000, n(100), n(500), n(400), 600},
             {"within the slack", 1000, n(100), n(500), n(401), 1000},
             {"nothing to cut off", 360, n(100), n(0), n(0), 360},
             {"one word to cut off", 361, n(100), n(0), n(0), 360},
             {"no size word", 60, n(1), n(0), n(0), 60},
             {"negative growth", 1000, n(100), n(-5000), n(0), 360},
             {"no stack pointer", 1000, nil, n(0), n(0), 260},
             {"stack pointer beyond the end", 1000, n(5000), n(0), n(0), 1000},
             {"just made", 1000, nil, nil, nil, 1000},
         }) {
        SCOPED_TRACE(each.what);
        // The count leaves out the header and the fixed fields, so that the whole object has the
        // size named in the case.
        setAnchor(newObject("StackChunk", each.words - 1 - StackChunkFixedFields));
        std::ranges::copy(std::array{each.used, each.growth, each.slack}, fieldsOf(anchor()));
        collectYoung();
        EXPECT_EQ(chunkByteSize(anchor()), each.words * WordSize);
        collectAll();
        EXPECT_EQ(chunkByteSize(anchor()), each.wordsAfter * WordSize);
        EXPECT_EQ(heapFault(), "");
    }
}

// The running process gets a young chunk and a young method, with garbage below them, so that
// compaction has to move what the registers point into.
TEST_F(Collector, TheRegistersFollowTheRunningChunkAndMethod) {
    newString("garbage below");
    // The registers go to the heap before the chunk is copied, since the copy would otherwise miss
    // the latest state. Loading them again at the end makes the interpreter run on the new
    // objects.
    saveActiveRegisters();
    const Oop chunk = newObject("StackChunk", 5000);
    std::ranges::copy(referencesOf(registers.activeStackChunk), fieldsOf(chunk));
    const Oop method = copyObject(registers.activeMethod);
    initField(method, MethodField::Bytecodes, copyObject(bytecodesOf(method)));
    storeField(registers.activeProcess, ProcessField::StackChunk, chunk);
    storeField(registers.activeProcess, ProcessField::Method, method);
    loadActiveRegisters(registers.activeProcess);

    pushItem(newString("pushed"));
    registers.instructionPointer += 2;
    // Tagging doubles the number and adds 1, so this integer has the bits of the method's address
    // plus 1. The collector must go by the tag and leave it alone.
    registers.messageSelector = tagInteger(static_cast<int32_t>(method / 2));
    registers.newMethod = newString("held by a register");
    collectAll();

    EXPECT_LT(registers.activeMethod, method);
    // Before the first bytecode the pointer stands at offset 3, just ahead of the byte that
    // follows the 4-byte header, and the 2 added above make 5.
    EXPECT_EQ(registers.instructionPointer, bytecodesOf(registers.activeMethod) + 5);
    EXPECT_EQ(textOf(stackItem(0)), "pushed");
    // The chunk was trimmed as well as moved, so the limit has to be worked out anew from its
    // shorter length.
    EXPECT_EQ(registers.stackLimit, registers.stackPointer + 256 * WordSize);
    EXPECT_EQ(registers.messageSelector, tagInteger(static_cast<int32_t>(method / 2)));
    EXPECT_EQ(textOf(registers.newMethod), "held by a register");
}

// The two copied classes are reached only through the class words of their instances, one held by
// the anchor and one by the GC-safe stack. The garbage below them makes them move, so those words
// must be updated too.
TEST_F(Collector, ARootKeepsItsClassAlive) {
    setAnchor(newObject("Rectangle"));
    collectAll();
    newString("garbage below");
    storeClassWord(anchor(), copyObject(classNamed("Rectangle")));
    const Rooted young{newInstance(copyObject(classNamed("Form")), 0)};
    collectYoung();
    ASSERT_EQ(heapFault(), "");
    EXPECT_EQ(textOf(fieldOf(classOfObject(anchor()), ClassField::Name)), "Rectangle");
    EXPECT_EQ(textOf(fieldOf(classOfObject(young.get()), ClassField::Name)), "Form");
}

TEST_F(Collector, NoCacheOutlastsTheMeaningOfAnAddress) {
    const auto exchange = [] {
        exchangeIdentities(newArrayOf({registers.messageSelector}), newArrayOf({newString("")}),
                           ExchangeKind::OneWay);
    };
    // A collection may put another object at the old address, and an exchange changes which object
    // a reference stands for. In both cases an entry keyed by the address would answer for the
    // wrong object.
    for (void (*const rearrange)() : {collectYoung, collectAll, +exchange}) {
        // This address is deliberately not rooted: the lookups after the change must use the very
        // bits the caches were filled with.
        const Oop young = registers.messageSelector = newString("selector");
        const Oop aClass = registers.lookupClass;
        methodCacheInsert();
        ASSERT_TRUE(fillIndexedCache(Access::Read, young, false));
        rearrange();
        EXPECT_EQ(findInMethodCache(young, aClass), nullptr);
        EXPECT_NE(indexedCacheEntry(Access::Read, young).object, young);
    }
}

// One dead string lies below the holder and the other above, so the clearing must work on
// whichever side of the holder the referent lies. The holder has two fixed fields, which keep what
// they refer to, and four weak ones.
TEST_F(Collector, ClearingAWeakSlotAsksForFinalisation) {
    newString("garbage below");
    const Oop below = newString("dead, below");
    setAnchor(newObject("WeakHolder", 4));
    const Oop strong = newString("held by a fixed field");
    std::ranges::copy(
        std::array{strong, heap.nilObject, below, newString("dead, above"), strong, tagInteger(7)},
        fieldsOf(anchor()));
    interruptCheckCounter = 500;
    collectYoung();

    const std::span<Oop> fields = wordsOf(anchor());
    EXPECT_EQ(textOf(fields[0]), "held by a fixed field");
    // Only the two dead strings are cleared and counted. The string that a fixed field also holds
    // stays, though it may have moved, and so does the integer.
    EXPECT_THAT(std::vector(fields.begin() + 2, fields.end()),
                ::testing::ElementsAre(heap.nilObject, heap.nilObject, fields[0], tagInteger(7)));
    EXPECT_EQ(interrupts.finalizationCount, 2U);
    EXPECT_EQ(interruptCheckCounter, 0);
}

// The anchored array is old and has a young referent, so the incremental collection starts from it
// as a root and keeps the string. The full collection reaches the same array by tracing and clears
// the slot. A place on the GC-safe stack makes it a root even then.
TEST_F(Collector, AWeakObjectThatIsARootHoldsItsReferents) {
    setAnchor(newObject("WeakArray", 1));
    collectAll();
    storeField(anchor(), 0, newString("held by a remembered object"));
    collectYoung();
    EXPECT_EQ(textOf(fieldOf(anchor(), 0)), "held by a remembered object");
    collectAll();
    EXPECT_EQ(fieldOf(anchor(), 0), heap.nilObject);

    const Rooted weak{newObject("WeakArray", 1)};
    initField(weak.get(), 0, newString("held from the GC-safe stack"));
    collectAll();
    EXPECT_EQ(textOf(fieldOf(weak.get(), 0)), "held from the GC-safe stack");
}

// The marker meets this weak object while the way to its class's entry is reversed.
TEST_F(Collector, AWeakObjectMayHangOffItsOwnCompactClass) {
    const Oop weak = newObject("CompactWeak", 1);
    initField(weak, 0, newString("strong"));
    initField(weak, 1, newString("weak"));
    // The class copy goes into the table of compact classes and holds the weak object as its name,
    // which closes a circle: table, class, weak object and, through the index in its header, the
    // table again. The number of fixed fields must still be found, or the strong slot could be
    // cleared with the weak one.
    const Oop aClass = copyObject(classNamed("CompactWeak"));
    initField(aClass, ClassField::Name, weak);
    // The index in a header counts from 1, the entries of the table from 0.
    const uint32_t entry = compactIndexOfHeader(headerOf(weak)) - 1;
    storeField(wellKnown(WellKnown::CompactClasses), entry, aClass);
    collectAll();

    const Oop moved = fieldOf(compactClasses()[entry], ClassField::Name);
    EXPECT_EQ(textOf(fieldOf(moved, 0)), "strong");
    EXPECT_EQ(fieldOf(moved, 1), heap.nilObject);
}

TEST_F(Collector, ShortOfForwardingBlocksAnIncrementalCollectionCompactsOnlyTheTail) {
    lengthenChain(100);
    // A forwarding block takes 8 bytes, so about ten objects can move, and the ballast is one of
    // them.
    leaveForForwarding(8 + 10 * 8);
    const Address before = heap.freeBlock;
    collectYoung();
    // The free block comes down by the gaps among the moved objects, about nine of 8 bytes. The
    // other gaps stay behind as free chunks, and together the two must make up the 800 bytes of
    // garbage.
    EXPECT_NEAR(before - heap.freeBlock, 9 * 8, 8);
    EXPECT_EQ(bytesInGaps(), 100 * 8 - (before - heap.freeBlock));
    EXPECT_EQ(chainLength(), 100U);
}

TEST_F(Collector, ShortOfForwardingBlocksAFullCollectionGrowsTheHeap) {
    lengthenChain(100);
    leaveForForwarding(100);
    const uint64_t before = committedHeapBytes();
    collectAll();
    // The reserve is read after the collection, as the test itself had set it to 0. The 100 bytes
    // that were free already are taken off.
    EXPECT_GE(committedHeapBytes() - before, heap.forwardingReserve * 8 - 100 + 80000);
    EXPECT_EQ(bytesInGaps(), 0U);
}

TEST_F(Collector, AHeapThatCannotGrowIsCompactedInPassesOrNotAtAll) {
    // In 100 bytes a few objects can be forwarded at a time, and repeated passes close the gaps. A
    // single word cannot hold even one 8-byte block, so all 100 gaps of 8 bytes remain, and the
    // heap must still be in order.
    for (const auto& [room, gapsAfter] : {std::pair{100U, 0U}, {WordSize, 800U}}) {
        loadTestHeap();
        // Collecting first leaves only the gaps that the new chain brings with it.
        collectAll();
        hostState.memory.limit = committedHeapBytes();
        lengthenChain(100);
        leaveForForwarding(room);
        collectAll();
        EXPECT_EQ(bytesInGaps(), gapsAfter);
        EXPECT_EQ(chainLength(), 100U);
        EXPECT_EQ(heapFault(), "");
    }
}

std::string hookCalls;

template <CompilerHook Hook>
void installRecordingHook() {
    // An entry is a plain function pointer, so the lambda cannot capture. The hook's number comes
    // in as a template argument, and the record goes to a global string.
    compilerHooks.entries[static_cast<size_t>(Hook)] = [](uint32_t first, uint32_t) {
        hookCalls += std::to_string(static_cast<int>(Hook));
        if (Hook == CompilerHook::BeforeCollection) hookCalls += first != 0 ? "(full)" : "(young)";
        if (Hook == CompilerHook::RemapRange) hookCalls += first == memoryStart ? "(all)" : "(some)";
        hookCalls += " ";
    };
}

TEST_F(Collector, ActiveHooksTakeOverTheRegisters) {
    installRecordingHook<CompilerHook::BeforeCollection>();
    installRecordingHook<CompilerHook::BeforeMarking>();
    installRecordingHook<CompilerHook::RemapRange>();
    installRecordingHook<CompilerHook::AfterCollection>();
    compilerHooks.active = true;
    hookCalls.clear();
    ++registers.instructionPointer;
    collectYoung();
    collectAll();
    // Both collections call the hooks in the same order. The argument tells the kinds apart: a
    // full one remaps from the start of memory, a young one only a part.
    EXPECT_EQ(hookCalls, "3(young) 9 4(some) 5 3(full) 9 4(all) 5 ");
    // The pointer was moved on by one bytecode, and that position must have been saved in the
    // process.
    EXPECT_EQ(fieldOf(registers.activeProcess, ProcessField::SavedPc), tagInteger(1));
}

TEST_F(Collector, ADamagedHeapEndsTheProgram) {
    // A size of 0 would keep the sweep from advancing, and 2^28 carries it past the end. An array
    // of 100 words is too large for the size bits in the header, so it has a size word to damage.
    for (const uint32_t size : {0U, 1U << 28}) {
        expectFatal("sweep failed to find exact end of memory", [&] {
            sizeWordOf(newObject("WordArray", 100)) = size;
            collectAll();
        });
    }
    expectFatal("expected to find at least one free object", [] {
        // The free block must look like a free chunk to a walk of the heap, and a header of 0 does
        // not.
        wordAt(heap.freeBlock) = 0;
        collectYoung();
    });
    expectFatal("Called fixedFieldsOfWeak: with a non-weak oop", [] { fixedFieldsOfWeak(heap.nilObject); });
}

}  // namespace
}  // namespace gorvel::test
