// The operations table, as a module sees it. What the helpers of include/gorvel use is tested with the
// modules.
#include <cstddef>

#include "core/modules/operations_table.h"
#include "gorvel/allocation.h"
#include "tests/support/module_test.h"
#include "tests/support/test_host.h"

namespace gorvel::test {
namespace {

// The order that compiled modules rely on.
#define SLOT(name) offsetof(OperationsTable, name) / sizeof(void*)
// clang-format off
constexpr size_t Slots[GorvelOperationCount] = {
    SLOT(tableMinorVersion), SLOT(tableMajorVersion), SLOT(dropStackItems), SLOT(dropItemsThenPush),
    SLOT(pushObjectRef), SLOT(pushTruthValue), SLOT(pushNewFloat), SLOT(pushSmallValue),
    SLOT(floatAtDepth), SLOT(smallValueAtDepth), SLOT(objectAtDepth), SLOT(itemAtDepth),
    SLOT(methodArgCount), SLOT(rawBodyOf), SLOT(bodyByteSize), SLOT(rawBodyOfField),
    SLOT(classOfObject), SLOT(floatFieldOf), SLOT(smallValueFieldOf), SLOT(fieldOfObject),
    SLOT(wordFieldOfObject), SLOT(fixedFieldsStart), SLOT(indexableBase), SLOT(methodLiteralAt),
    SLOT(methodLiteralTally), SLOT(callArgCount), SLOT(runningPrimIndex), SLOT(methodPrimIndex),
    SLOT(bodySizeFromPointer), SLOT(fieldTallyOf), SLOT(indexedAt), SLOT(indexedAtPut),
    SLOT(indexedSize), SLOT(storeSmallValueField), SLOT(storeReferenceField), SLOT(inheritsFromNamed),
    SLOT(instanceOfNamed), SLOT(hasByteFormat), SLOT(isFloatInstance), SLOT(hasIndexedFields),
    SLOT(isImmediateInt), SLOT(fitsSmallValue), SLOT(hasPointerFormat), SLOT(hasWeakFormat),
    SLOT(hasWordFormat), SLOT(hasWordOrByteFormat), SLOT(truthValueOf), SLOT(checkedSmallValueOf),
    SLOT(newFloatObject), SLOT(floatContentsOf), SLOT(tagSmallValue), SLOT(untagSmallValue),
    SLOT(unsigned32ToOop), SLOT(unsigned32ValueOf), SLOT(characterTableRef), SLOT(screenFormRef),
    SLOT(falseRef), SLOT(nilRef), SLOT(trueRef), SLOT(arrayClassRef),
    SLOT(wordArrayClassRef), SLOT(byteArrayClassRef), SLOT(wellKnownObject19Ref), SLOT(floatClassRef),
    SLOT(largePosIntClassRef), SLOT(pointClassRef), SLOT(semaphoreClassRef), SLOT(smallIntClassRef),
    SLOT(stringClassRef), SLOT(copyObject), SLOT(newInstance), SLOT(newPointXY),
    SLOT(popGcSafeRef), SLOT(pushGcSafeRef), SLOT(swapIdentities), SLOT(reverseByteOrder),
    SLOT(primFailed), SLOT(redrawWholeScreen), SLOT(collectAll), SLOT(collectYoung),
    SLOT(markPrimFailed), SLOT(showScreenRect), SLOT(queueSemaphoreSignal), SLOT(andSuccess),
    SLOT(superclassRef), SLOT(compilerHookTable), SLOT(setCompilerHooksActive), SLOT(forwardLoadBitBlt),
    SLOT(forwardCopyBits), SLOT(forwardCopyBitsFromToAt), SLOT(largeNegIntClassRef), SLOT(signed32ToOop),
    SLOT(signed32ValueOf), SLOT(inheritsFromClass), SLOT(runningPrimMethod), SLOT(wellKnownObject43Ref),
    SLOT(wellKnownObject45Ref), SLOT(wellKnownObject46Ref), SLOT(wellKnownObject47Ref), SLOT(wellKnownObject44Ref),
    SLOT(loadModuleNamed), SLOT(findSymbolInModule), SLOT(addressInHeap), SLOT(findFunctionInModule),
    SLOT(millisecondTick), SLOT(unsigned64ToOop), SLOT(unsigned64ValueOf), SLOT(signed64ToOop),
    SLOT(signed64ValueOf),
};
// clang-format on
static_assert(std::ranges::is_sorted(Slots) && Slots[GorvelOperationCount - 1] == GorvelOperationCount - 1);

// Points vm straight at the core's table, so the tests call the operations as a module would
// without loading one.
struct Operations : ModuleTest {
    Operations() { vm = &core::operationsTable(); }
};
GORVEL_RUN_BOTH_WAYS(Operations);

TEST_P(Operations, ConvertIntegersOfEveryWidthBothWays) {
    // Zero, both edges of the small integers and their neighbours, then values around 32 bits and
    // the extremes of 64.
    const int64_t values[] = {
        0,          MaxSmallInteger, MaxSmallInteger + 1, MinSmallInteger, MinSmallInteger - 1,
        0x80000005, -0x80000005LL,   0xFFFFFFFF,          0x100000000,     INT64_MAX,
        INT64_MIN};
    for (const int64_t value : values) {
        // The operations take 64 bits as two halves in two's complement: -0x80000005 is passed as
        // low 0x7FFFFFFB and high 0xFFFFFFFF.
        const auto low = static_cast<uint32_t>(value);
        const auto high = static_cast<uint32_t>(value >> 32);
        const Handle object = Handle::of(vm->signed64ToOop(low, high));
        EXPECT_EQ(object.integer(), value);
        if (!fitsSmallInteger(value)) {
            // Large integers hold a magnitude, with the sign in the class, so the limit for 4
            // bytes is the same on both sides of zero. -0x80000005 takes 4 bytes although it does
            // not fit a signed 32-bit number; 0x100000000 takes 8.
            EXPECT_EQ(object.size(), value >= -0xFFFFFFFFLL && value <= 0xFFFFFFFF ? 4U : 8U) << value;
        }
        EXPECT_EQ(vm->signed64ValueOf(object.oop()), value);
        EXPECT_EQ(vm->unsigned64ValueOf(object.oop()), value < 0 ? 0 : static_cast<uint64_t>(value));
        // takeFailure also clears the flag. Reading a negative number as unsigned answers 0 and
        // fails; a flag left standing would spoil the checks after the loop.
        EXPECT_EQ(takeFailure(), value < 0);
        // The same bits read as unsigned: INT64_MIN comes back as 2 to the power of 63.
        const Handle unsignedObject = Handle::of(vm->unsigned64ToOop(low, high));
        EXPECT_EQ(vm->unsigned64ValueOf(unsignedObject.oop()), static_cast<uint64_t>(value));
    }
    EXPECT_EQ(Handle::of(vm->signed32ToOop(INT32_MIN)), int64_t{INT32_MIN});
    // A positive integer that fits 32 bits is accepted and its bits are reinterpreted, so
    // 0xFFFFFFFF gives -1 without failing. 2 to the power of 32 needs one bit more and fails.
    EXPECT_EQ(vm->signed32ValueOf(make(0xFFFFFFFFU).oop()), -1);
    EXPECT_FALSE(takeFailure());
    vm->signed32ValueOf(make(int64_t{1} << 32).oop());
    EXPECT_TRUE(takeFailure());
}

TEST_P(Operations, MeasureAndIndexEveryFormat) {
    defineClass("Row", {Layout::FixedAndIndexed, 2});
    defineClass("Code", {Layout::OtherBytes});
    // tally counts elements in the unit of the format, and indexed those after the fixed fields. A
    // Row of {1, 2, 3} has 12 bytes and 3 fields, of which 2 are fixed, so 1 is indexed. isRaw
    // tells whether rawBodyOf accepts the object; a Code has bytes but is refused.
    const struct {
        Literal literal;
        int32_t bytes, tally, indexed;
        bool isRaw;
    } cases[] = {
        {7, 0, 0, 0, false},
        {pointOf(1, 2), 8, 2, 0, false},
        {instanceOf("Row", {1, 2, 3}), 12, 3, 1, false},
        {zeroWords(100), 400, 100, 100, true},
        {"abcde", 5, 5, 5, true},
        {byteObject("Code", std::vector<uint8_t>(3)), 3, 3, 3, false},
    };
    for (const auto& [literal, bytes, tally, indexed, isRaw] : cases) {
        const Oop oop = make(literal).oop();
        EXPECT_EQ(std::tuple(vm->bodyByteSize(oop), vm->fieldTallyOf(oop), vm->indexedSize(oop)),
                  std::tuple(bytes, tally, indexed))
            << literal;
        const void* body = vm->rawBodyOf(oop);
        EXPECT_EQ(takeFailure(), !isRaw) << literal;
        if (isRaw) {
            // The size is recovered from the pointer alone, and in elements: 100 for the words,
            // not 400.
            EXPECT_EQ(vm->bodySizeFromPointer(body), tally);
            EXPECT_TRUE(vm->addressInHeap(body));
        }
        // Two indices below the range, the last one and the one after it. An object without
        // indexed fields gets 0 twice, and none of its indices exists.
        for (const int32_t index : {-1, 0, indexed, indexed + 1}) {
            vm->indexedAtPut(oop, index, tagInteger(9));
            const bool exists = index > 0 && index == indexed;
            EXPECT_EQ(takeFailure(), !exists) << literal << " at " << index;
            EXPECT_EQ(vm->indexedAt(oop, index), exists ? tagInteger(9) : 0);
            // A read outside the range may have set the flag again, which must not be counted
            // against the next round.
            takeFailure();
        }
    }
    EXPECT_FALSE(vm->addressInHeap(&cases));
}

TEST_P(Operations, AnswerTheWellKnownObjectsAndAncestry) {
    const std::pair<Oop (*)(), Literal> references[] = {
        {vm->wellKnownObject43Ref, symbol("moduleObject43")},
        {vm->wellKnownObject44Ref, symbol("moduleObject44")},
        {vm->wellKnownObject45Ref, symbol("moduleObject45")},
        {vm->wellKnownObject46Ref, symbol("moduleObject46")},
        {vm->wellKnownObject47Ref, symbol("moduleObject47")},
        {vm->wellKnownObject19Ref, global("Character")},
        {vm->wordArrayClassRef, global("WordArray")},
        {vm->semaphoreClassRef, global("Semaphore")},
    };
    // The references are functions to be called, not values. The numbered ones must each reach
    // their own object, which catches slots that have been swapped.
    for (const auto& [reference, expected] : references) EXPECT_EQ(Handle::of(reference()), expected);

    EXPECT_TRUE(vm->inheritsFromNamed(tagInteger(1), "Number"));
    // Class names are compared as a whole, so a mere beginning does not match. inheritsFromNamed
    // climbs the superclasses, whereas instanceOfNamed looks at the object's own class.
    EXPECT_FALSE(vm->inheritsFromNamed(tagInteger(1), "Num"));
    EXPECT_FALSE(vm->instanceOfNamed(tagInteger(1), "Number"));
    EXPECT_TRUE(vm->inheritsFromClass(vm->smallIntClassRef(), vm->superclassRef(vm->largePosIntClassRef())));
    // The chain of superclasses ends with nil, which counts as an ancestor.
    EXPECT_TRUE(vm->inheritsFromClass(vm->smallIntClassRef(), vm->nilRef()));
    EXPECT_FALSE(vm->inheritsFromClass(vm->smallIntClassRef(), vm->floatClassRef()));
}

TEST_P(Operations, KeepNestedReferencesSafeAcrossAllocations) {
    const GcSafe outer{newArray(2)};
    {
        // Allocations follow while both arrays are held, and a collection may move them, so they
        // are reached through the GcSafe objects and not through a kept Oop. The inner scope ends
        // first, so the references are released in the reverse order of their creation.
        const GcSafe inner{newArray(1)};
        inner.set(0, newFloat(0.5));
        outer.set(0, newString("text"));
        outer.set(1, inner.get());
    }
    EXPECT_EQ(Handle::of(outer.get().oop()), arrayOf({"text", arrayOf({0.5})}));
}

TEST_P(Operations, ShowOnlyTheDisplayFormAndNotWhileUpdatesAreDeferred) {
    const Handle display = callNumbered(102, formOf(8, 4, 32));
    // The same size and depth as the display, so that nothing but its identity can tell the two
    // apart.
    const Handle other = make(formOf(8, 4, 32));
    vm->showScreenRect(other.oop(), 0, 0, 1, 1);
    vm->showScreenRect(display.oop(), 1, 2, 3, 4);
    // Defers updates: the rectangle that follows is not shown, but redrawWholeScreen still is,
    // with the full 8 by 4. Of the four requests two regions remain.
    callNumbered(126, nil, true);
    vm->showScreenRect(display.oop(), 0, 0, 2, 2);
    vm->redrawWholeScreen();
    EXPECT_EQ(hostState.display.shownRegions, (std::vector<ShownRegion>{{1, 2, 3, 4}, {0, 0, 8, 4}}));

    EXPECT_EQ(vm->forwardCopyBits(), 0);  // This program has no BitBltPlugin.
    EXPECT_TRUE(takeFailure());
}

}  // namespace
}  // namespace gorvel::test
