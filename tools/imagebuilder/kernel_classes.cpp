// The kernel's classes, and the objects that the core knows by position.
#include "tools/imagebuilder/kernel.h"

namespace gorvel::builder {

using namespace kernel;

namespace {

// A row holds what makeKernelClasses needs to build one class. Other code finds these classes by
// name, so a name changed here must also change in fillWellKnownObjects and wherever methods are
// defined on the class.
struct KernelClass {
    const char* name;
    // Null for the root, Object, which is completed with an empty Object in place of a superclass.
    const char* superclass;
    // The field count takes in inherited fields: Semaphore says 3, of which 2 are those of
    // LinkedList, and SuspendedProcess repeats the 8 of Process.
    Shape shape = {};
};

// The third number of a shape is its compact index.
constexpr KernelClass KernelClasses[] = {
    {"Object", nullptr},
    {"Behavior", "Object", {Layout::Fixed, FormatField + 1}},
    {"Class", "Behavior", {Layout::Fixed, ClassFieldCount}},
    {"Metaclass", "Behavior", {Layout::Fixed, MetaclassFieldCount}},
    {"UndefinedObject", "Object"},
    {"Boolean", "Object"},
    {"True", "Boolean"},
    {"False", "Boolean"},

    {"Number", "Object"},
    {"Integer", "Number"},
    {"SmallInteger", "Integer"},
    {"LargePositiveInteger", "Integer", {Layout::Bytes, 0, 5}},
    {"LargeNegativeInteger", "Integer", {Layout::Bytes}},
    {"Float", "Number", {Layout::Words, 0, 6}},
    {"Character", "Object", {Layout::Fixed, 1}},
    {"Association", "Object", {Layout::Fixed, 2, 7}},
    {"Point", "Object", {Layout::Fixed, 2, 8}},
    {"Rectangle", "Object", {Layout::Fixed, 2}},
    {"Form", "Object", {Layout::Fixed, 5}},    // bits, width, height, depth, offset
    {"Stream", "Object", {Layout::Fixed, 3}},  // collection, position, limit

    {"Array", "Object", {Layout::Indexed, 0, 3}},
    {"WeakArray", "Object", {Layout::Weak}},
    {"String", "Object", {Layout::Bytes, 0, 2}},
    {"Symbol", "String", {Layout::Bytes}},
    {"ByteArray", "Object", {Layout::Bytes}},
    {"WordArray", "Object", {Layout::Words}},
    {"IntegerArray", "Object", {Layout::Words}},
    {"FloatArray", "Object", {Layout::Words}},
    {"SoundBuffer", "Object", {Layout::Words}},

    {"MethodDictionary", "Object", {Layout::FixedAndIndexed, 2}},
    {"CompiledMethod", "Object", {Layout::FixedAndIndexed, 3, 1}},
    {"Message", "Object", {Layout::Fixed, 3}},
    {"Closure", "Object", {Layout::FixedAndIndexed, 1, 9}},
    {"Box", "Object", {Layout::Fixed, 1, 10}},
    {"FrameHandle", "Object", {Layout::Fixed, 5, 11}},
    {"StackChunk", "Object", {Layout::FixedAndIndexed, 3, 4}},
    {"Process", "Object", {Layout::Fixed, 8}},
    {"SuspendedProcess", "Process", {Layout::Fixed, 8}},
    {"LinkedList", "Object", {Layout::Fixed, 2}},
    {"Semaphore", "LinkedList", {Layout::Fixed, 3}},
    {"Scheduler", "Object", {Layout::Fixed, 2}},
};

// The highest index in use is 48, that of unwind:to:answering:, so 49 slots are the least that
// will do.
constexpr size_t WellKnownCount = 49;
// The compact indexes in the table above run from 1 to 11, well within this count.
constexpr size_t CompactClassCount = 31;
constexpr size_t ExternalObjectCount = 256;

// Answers one flat array in which a symbol and its argument count alternate. The selector at
// position i of SpecialSelectors lands at 2i and its count at 2i + 1; for i = 2 these are 4 and 5.
Literal specialSelectorPairs() {
    Literals pairs;
    for (const std::string_view selector : SpecialSelectors) {
        pairs.push_back(symbol(selector));
        pairs.emplace_back(argumentCountOf(selector));
    }
    return arrayOf(pairs);
}

}  // namespace

// Classes, names and dictionaries all need each other, so every class is allocated before any is completed.
void Image::makeKernelClasses() {
    // These must be the first objects made, so that they get the indexes of FirstObjects. No class
    // exists yet, so their classes are filled in below.
    for (size_t i = NilIndex; i <= TrueIndex; ++i) allocate({});
    // Entering the classes in globals_ directly lets globalNamed find them before they are
    // published.
    for (const KernelClass& entry : KernelClasses) globals_[entry.name] = allocateClass(entry.shape);
    objects_[NilIndex].aClass = globalNamed("UndefinedObject");
    objects_[FalseIndex].aClass = globalNamed("False");
    objects_[TrueIndex].aClass = globalNamed("True");

    // An array needs the class Array, so these three come after the allocation above.
    globalList_ = add(arrayOf({}));
    symbolList_ = add(arrayOf({}));
    compactClasses_ = add(arrayOf(Literals(CompactClassCount)));
    for (const KernelClass& entry : KernelClasses) {
        const Object aClass = globalNamed(entry.name);
        // A superclass is found wherever its row stands in the table, since the first loop has
        // allocated them all.
        completeClass(aClass, entry.name,
                      entry.superclass != nullptr ? globalNamed(entry.superclass) : Object{});
        publishClass(aClass, entry.name);
    }
}

// The scheduler comes with the processes. The display and the semaphores are nil until a program sets them.
void Image::fillWellKnownObjects() {
    // Made before the entries below are stored, because setWellKnown writes into this array.
    wellKnownObjects_ = addGlobal("WellKnownObjects", arrayOf(Literals(WellKnownCount)));
    externalObjects_ = addGlobal("ExternalObjects", arrayOf(Literals(ExternalObjectCount)));
    characterTable_ = addGlobal("CharacterTable", arrayOf({}));
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    // The character with code c lands at index c, counted from 0.
    for (int code = 0; code <= UINT8_MAX; ++code)
        append(characterTable_, add(character(static_cast<uint8_t>(code))));

    // Slots that are not listed stay nil. Slot 3 is one of them until defineProcesses puts the
    // scheduler's association there. The entries for the global and symbol lists refer to the
    // lists themselves, so what is appended later is reached through these slots too.
    const std::pair<size_t, Literal> entries[] = {
        {1, false},
        {2, true},
        {4, global("WordArray")},
        {5, global("SmallInteger")},
        {6, global("String")},
        {7, global("Array")},
        {GlobalsIndex, globalList_},
        {9, global("Float")},
        {10, global("FrameHandle")},
        {11, global("Closure")},
        {12, global("Point")},
        {13, global("LargePositiveInteger")},
        {15, global("Message")},
        {16, global("CompiledMethod")},
        {18, global("Semaphore")},
        {19, global("Character")},
        {20, symbol("doesNotUnderstand:")},
        {21, symbol("cannotReturn:")},
        {23, specialSelectorPairs()},
        {24, characterTable_},
        {25, symbol("mustBeBoolean")},
        {26, global("ByteArray")},
        {27, global("Process")},
        {28, compactClasses_},
        {34, symbol("cannotInterpret:")},
        {35, global("SuspendedProcess")},
        {36, global("StackChunk")},
        {37, global("Box")},
        {38, externalObjects_},
        {SymbolsIndex, symbolList_},
        {42, global("LargeNegativeInteger")},
        {43, symbol("moduleObject43")},
        {44, symbol("moduleObject44")},
        {45, symbol("moduleObject45")},
        {46, symbol("moduleObject46")},
        {47, symbol("moduleObject47")},
        {48, symbol("unwind:to:answering:")},
    };
    for (const auto& [index, value] : entries) setWellKnown(index, value);
}

}  // namespace gorvel::builder
