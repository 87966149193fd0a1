#include "core/modules/operations_table.h"

#include <utility>

#include "core/host.h"
#include "core/interpreter/compiler_hooks.h"
#include "core/interpreter/indexed_access.h"
#include "core/interpreter/interrupts.h"
#include "core/memory/classes.h"
#include "core/memory/collector.h"
#include "core/memory/exchange.h"
#include "core/modules/loader.h"
#include "core/primitives/display.h"
#include "core/primitives/protocol.h"
#include "gorvel/numeric.h"

namespace gorvel::core {
namespace {

constexpr auto FirstLiteral = static_cast<int32_t>(MethodField::FirstLiteral);

// The table speaks C, in which a truth value is a whole int.
template <bool (*Test)(Oop)>
int32_t asFlag(Oop oop) {
    return Test(oop) ? 1 : 0;
}

// A measure that is 0 for a SmallInteger.
template <uint32_t (*Measure)(Oop)>
int32_t measure(Oop oop) {
    return isSmallInteger(oop) ? 0 : static_cast<int32_t>(Measure(oop));
}

template <WellKnown Which>
Oop wellKnownRef() {
    return wellKnown(Which);
}

bool isWeak(Oop oop) { return !isSmallInteger(oop) && formatOf(oop) == Format::Weak; }
uint32_t indexedSize(Oop object) { return indexedPartOf(object).size; }
Oop fieldOfObject(int32_t field, Oop object) { return fieldOf(object, field); }
void* rawBodyOf(Oop oop) { return check(isWordsOrBytes(oop)) ? fieldsOf(oop) : nullptr; }
uint64_t joinWords(uint32_t low, uint32_t high) { return uint64_t{high} << 32 | low; }

void dropItemsThenPush(int32_t count, Oop oop) {
    dropItems(count);
    pushItem(oop);
}

int32_t bodySizeFromPointer(const void* body) {
    const Oop object = addressOf(body) - WordSize;
    return check(isWordsOrBytes(object)) ? measure<slotOrByteCount>(object) : 0;
}

void storeSmallValueField(int32_t field, Oop object, int32_t value) {
    if (check(fitsSmallInteger(value))) initField(object, field, tagInteger(value));
}

Oop storeReferenceField(int32_t field, Oop object, Oop value) {
    storeField(object, field, value);
    return value;
}

int32_t inheritsFromNamed(Oop oop, const char* name) {
    return anyInClassChain(classOfObject(oop), [=](Oop aClass) { return classNameEquals(aClass, name); }) ? 1
                                                                                                          : 0;
}

void showScreenRect(Oop form, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!deferDisplayUpdates) showFormRegion(form, left, top, right, bottom);
}

int32_t setCompilerHooksActive(int32_t flag) {
    return std::exchange(compilerHooks.active, flag != 0) ? 1 : 0;
}

template <class... Arguments>
int32_t forwardToBitBlt(const char* name, Arguments... arguments) {
    auto* const function = findFunction<int32_t(Arguments...)>(name, "BitBltPlugin");
    return check(function != nullptr) ? function(arguments...) : 0;
}

int32_t addressInHeap(const void* address) {
    const uintptr_t offset = reinterpret_cast<uintptr_t>(address) - heapBaseAddress();
    return offset >= memoryStart && offset < heap.endOfMemory ? 1 : 0;
}

// clang-format off
constexpr OperationsTable table{
    .tableMinorVersion = []() -> int32_t { return GorvelMinorVersion; },
    .tableMajorVersion = []() -> int32_t { return GorvelMajorVersion; },

    .dropStackItems = [](int32_t count) { dropItems(count); },
    .dropItemsThenPush = dropItemsThenPush,
    .pushObjectRef = pushItem,
    .pushTruthValue = [](int32_t flag) { pushItem(booleanObject(flag != 0)); },
    .pushNewFloat = [](double value) { pushItem(newFloatObject(value)); },
    .pushSmallValue = [](int32_t value) { pushItem(tagInteger(value)); },
    .floatAtDepth = [](int32_t depth) { return floatContentsOf(stackItem(depth)); },
    .smallValueAtDepth = [](int32_t depth) { return smallValueOf(stackItem(depth)); },
    .objectAtDepth = [](int32_t depth) { return check(!isSmallInteger(stackItem(depth))) ? stackItem(depth) : 0; },
    .itemAtDepth = [](int32_t depth) { return stackItem(depth); },

    .methodArgCount = [](Oop method) { return static_cast<int32_t>(MethodHeaderWord{method}.argumentCount()); },
    .rawBodyOf = rawBodyOf,
    .bodyByteSize = measure<bodyByteSize>,
    .rawBodyOfField = [](int32_t field, Oop object) { return rawBodyOf(fieldOf(object, field)); },
    .classOfObject = classOfObject,
    .floatFieldOf = [](int32_t field, Oop object) { return floatContentsOf(fieldOf(object, field)); },
    .smallValueFieldOf = [](int32_t field, Oop object) { return smallValueOf(fieldOf(object, field)); },
    .fieldOfObject = fieldOfObject,
    .wordFieldOfObject = fieldOfObject,
    .fixedFieldsStart = [](Oop object) -> void* { return fieldsOf(object); },
    .indexableBase = [](Oop object) -> void* { return fieldsOf(object) + fixedFieldCount(object); },
    .methodLiteralAt = [](int32_t index, Oop method) { return fieldOf(method, FirstLiteral + index); },
    .methodLiteralTally = [](Oop method) { return measure<pointerSlotCount>(method) - FirstLiteral; },
    .callArgCount = [] { return static_cast<int32_t>(registers.argumentCount); },
    .runningPrimIndex = [] { return static_cast<int32_t>(registers.primitiveIndex); },
    .methodPrimIndex = [](Oop method) { return static_cast<int32_t>(MethodHeaderWord{method}.rawPrimitiveIndex()); },
    .bodySizeFromPointer = bodySizeFromPointer,
    .fieldTallyOf = measure<slotOrByteCount>,
    .indexedAt = [](Oop oop, int32_t index) { return indexedAt(oop, index); },
    .indexedAtPut = [](Oop oop, int32_t index, Oop value) { indexedAtPut(oop, index, value); },
    .indexedSize = measure<indexedSize>,
    .storeSmallValueField = storeSmallValueField,
    .storeReferenceField = storeReferenceField,

    .inheritsFromNamed = inheritsFromNamed,
    .instanceOfNamed = [](Oop oop, const char* name) -> int32_t { return classNameEquals(classOfObject(oop), name); },
    .hasByteFormat = asFlag<isBytes>,
    .isFloatInstance = asFlag<isFloat>,
    .hasIndexedFields = asFlag<isIndexable>,
    .isImmediateInt = asFlag<isSmallInteger>,
    .fitsSmallValue = [](int32_t value) -> int32_t { return fitsSmallInteger(value); },
    .hasPointerFormat = asFlag<isPointers>,
    .hasWeakFormat = asFlag<isWeak>,
    .hasWordFormat = asFlag<isWords>,
    .hasWordOrByteFormat = asFlag<isWordsOrBytes>,

    .truthValueOf = asFlag<truthValueOf>,
    .checkedSmallValueOf = smallValueOf,
    .newFloatObject = newFloatObject,
    .floatContentsOf = floatContentsOf,
    .tagSmallValue = tagInteger,
    .untagSmallValue = untagInteger,
    .unsigned32ToOop = unsigned32ToOop,
    .unsigned32ValueOf = unsigned32ValueOf,

    .characterTableRef = wellKnownRef<WellKnown::CharacterTable>,
    .screenFormRef = wellKnownRef<WellKnown::DisplayForm>,
    .falseRef = [] { return heap.falseObject; },
    .nilRef = [] { return heap.nilObject; },
    .trueRef = [] { return heap.trueObject; },
    .arrayClassRef = wellKnownRef<WellKnown::ArrayClass>,
    .wordArrayClassRef = wellKnownRef<WellKnown::WordArrayClass>,
    .byteArrayClassRef = wellKnownRef<WellKnown::ByteArrayClass>,
    .wellKnownObject19Ref = wellKnownRef<WellKnown::CharacterClass>,
    .floatClassRef = wellKnownRef<WellKnown::FloatClass>,
    .largePosIntClassRef = wellKnownRef<WellKnown::LargePositiveIntegerClass>,
    .pointClassRef = wellKnownRef<WellKnown::PointClass>,
    .semaphoreClassRef = wellKnownRef<WellKnown::SemaphoreClass>,
    .smallIntClassRef = wellKnownRef<WellKnown::SmallIntegerClass>,
    .stringClassRef = wellKnownRef<WellKnown::StringClass>,

    .copyObject = copyObject,
    .newInstance = [](Oop aClass, int32_t count) { return newInstance(aClass, count); },
    .newPointXY = [](int32_t x, int32_t y) { return newPoint(tagInteger(x), tagInteger(y)); },
    .popGcSafeRef = popGcSafeRef,
    .pushGcSafeRef = pushGcSafeRef,

    .swapIdentities = [](Oop a, Oop b) -> int32_t { return exchangeIdentities(a, b, ExchangeKind::TwoWay); },
    .reverseByteOrder = reverseBytes,
    .primFailed = []() -> int32_t { return primitiveFailed(); },
    .redrawWholeScreen = redrawWholeScreen,
    .collectAll = collectAll,
    .collectYoung = collectYoung,
    .markPrimFailed = failPrimitive,
    .showScreenRect = showScreenRect,
    .queueSemaphoreSignal = queueSemaphoreSignal,
    .andSuccess = [](int32_t flag) { check(flag != 0); },
    .superclassRef = [](Oop aClass) { return fieldOf(aClass, ClassField::Superclass); },
    .compilerHookTable = [] { return compilerHooks.entries.data(); },
    .setCompilerHooksActive = setCompilerHooksActive,

    .forwardLoadBitBlt = [](Oop bitBlt) { return forwardToBitBlt("loadBitBltFrom", bitBlt); },
    .forwardCopyBits = [] { return forwardToBitBlt("copyBits"); },
    .forwardCopyBitsFromToAt = [](int32_t left, int32_t right, int32_t y) {
        return forwardToBitBlt("copyBitsFromtoat", left, right, y);
    },

    .largeNegIntClassRef = wellKnownRef<WellKnown::LargeNegativeIntegerClass>,
    .signed32ToOop = [](int32_t value) { return signed64ToOop(value); },
    .signed32ValueOf = [](Oop oop) { return valueOrFail(asSigned32(oop)); },
    .inheritsFromClass = [](Oop aClass, Oop ancestor) -> int32_t { return inheritsFromClass(aClass, ancestor); },
    .runningPrimMethod = [] { return registers.newMethod; },
    .wellKnownObject43Ref = wellKnownRef<WellKnown::ModuleObject43>,
    .wellKnownObject45Ref = wellKnownRef<WellKnown::ModuleObject45>,
    .wellKnownObject46Ref = wellKnownRef<WellKnown::ModuleObject46>,
    .wellKnownObject47Ref = wellKnownRef<WellKnown::ModuleObject47>,
    .wellKnownObject44Ref = wellKnownRef<WellKnown::ModuleObject44>,

    .loadModuleNamed = [](const char* name, int32_t length) {
        return length >= 0 ? loadModuleNamed({name, static_cast<size_t>(length)}) : nullptr;
    },
    .findSymbolInModule = [](const char* name, int32_t length, void* library) {
        return length >= 0 ? findSymbolInModule({name, static_cast<size_t>(length)}, library) : nullptr;
    },
    .addressInHeap = addressInHeap,
    .findFunctionInModule = findFunctionInModule,

    .millisecondTick = host::ioMillisecondClock,
    .unsigned64ToOop = [](uint32_t low, uint32_t high) { return unsigned64ToOop(joinWords(low, high)); },
    .unsigned64ValueOf = [](Oop oop) { return valueOrFail(asUnsigned64(oop)); },
    .signed64ToOop = [](uint32_t low, uint32_t high) {
        return signed64ToOop(static_cast<int64_t>(joinWords(low, high)));
    },
    .signed64ValueOf = [](Oop oop) { return valueOrFail(asSigned64(oop)); },
};
// clang-format on

}  // namespace

const OperationsTable& operationsTable() { return table; }

}  // namespace gorvel::core
