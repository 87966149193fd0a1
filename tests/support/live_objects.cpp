/*
 * Builds objects in the core's heap from literals, and keeps them alive for the tests. `push`
 * chooses how to build by the literal's kind and leaves the object on the stack, where collections
 * update it; `make` pops it into a handle. `hold` enters an object in the table of roots, itself
 * an object in the heap, and answers a literal with the entry's index, which `oopOf` turns back
 * into the object's present address. Names, symbols, classes and methods are remembered in one
 * `State`, which exists from `begin` to `end`.
 */
#include "tests/support/live_objects.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "core/interpreter/registers.h"
#include "core/memory/allocation.h"
#include "core/memory/collector.h"
#include "core/memory/remembered_set.h"
#include "tests/support/heap_check.h"
#include "tools/imagebuilder/image.h"

namespace gorvel::test::live {

using namespace core;
using builder::Shape;
using Kind = Literal::Kind;

namespace {

// The table of roots is an Array that hangs on a well-known slot for which the core has no use.
constexpr auto RootTable = static_cast<WellKnown>(31);
constexpr uint32_t LeastRootCount = 256;
constexpr std::string_view MetaclassSuffix = " class";

using Names = std::map<std::string, Handle, std::less<>>;

struct State {
    bool collectsAtEveryAllocation = false;
    // How many `Calm` objects exist. They nest, and only the outermost one switches the mode.
    int calmDepth = 0;
    uint32_t rootCount = 0;
    // Used as a stack, so the entry freed last is taken first.
    std::vector<uint32_t> freeRoots = {};
    Names globals = {};
    Names symbols = {};
    // Keyed by name and format field, for classes whose namesake in the image has another shape.
    std::map<std::pair<std::string, int32_t>, Handle> classesOnDemand = {};
    Names methods = {};
};

// Plain data, since a Machine that is static may end after everything that has a destructor.
State* state = nullptr;
// Tells the roots of this machine from those that have outlasted an earlier one.
uint32_t generation = 0;

State& liveState() {
    if (state == nullptr) throw std::logic_error("there is no Machine");
    return *state;
}

// Owns one entry in the table of roots. The copies of a held literal share it, and the last to go
// frees the entry. It cannot be copied itself, as the index would then be freed twice.
struct Root {
    explicit Root(uint32_t position) : index(position) {}
    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;
    ~Root() {
        // After `end` there is no state to give the index back to, and the table may belong to a
        // later machine. While the heap is being rearranged, the entry stays taken.
        if (machine != generation || isHeapBeingRearranged()) return;
        initField(wellKnown(RootTable), index, tagInteger(0));
        state->freeRoots.push_back(index);
    }

    uint32_t index;
    uint32_t machine = generation;
};

void growRootTable() {
    const Calm calm;
    const uint32_t oldCount = liveState().rootCount;
    const uint32_t count = std::max(LeastRootCount, 2 * oldCount);
    const Oop table = newInstance(wellKnown(WellKnown::ArrayClass), count);
    // The old table is looked up afresh for each entry, because making the new one may have moved
    // it. It stays in its slot until the copy is complete.
    for (uint32_t i = 0; i < oldCount; ++i) initField(table, i, fieldOf(wellKnown(RootTable), i));
    storeWellKnown(RootTable, table);
    // Pushed from the top down, so that the lowest index is taken first. The first table pushes
    // 255 down to 0, and the next, of 512, pushes 511 down to 256. Counting with `i - 1` keeps the
    // unsigned index from wrapping at 0.
    for (uint32_t i = count; i > oldCount; --i) state->freeRoots.push_back(i - 1);
    state->rootCount = count;
}

// The span lies in the heap itself, and is good only until the next allocation.
std::span<const Oop> builderList(size_t wellKnownIndex) {
    return wordsOf(fieldOf(heap.wellKnownObjects, wellKnownIndex));
}

// Looks among the names already met, then in the image's list. The pointer stays good until `end`,
// since a map does not move its elements. A miss is not remembered, so the name can still be
// defined later.
const Handle* findGlobal(std::string_view name) {
    Names& globals = liveState().globals;
    if (const auto known = globals.find(name); known != globals.end()) return &known->second;
    for (const Oop association : builderList(builder::GlobalsIndex))
        if (textOf(fieldOf(association, AssociationField::Key)) == name)
            return &(globals[std::string{name}] = Handle::of(fieldOf(association, AssociationField::Value)));
    return nullptr;
}

// "Point class" is answered as the class of whatever "Point" names. The suffix is taken off one at
// a time, so it may be repeated.
Oop globalNamed(std::string_view name) {
    if (name.ends_with(MetaclassSuffix))
        return classOfObject(globalNamed(name.substr(0, name.size() - MetaclassSuffix.size())));
    const Handle* found = findGlobal(name);
    if (found == nullptr) throw std::logic_error("the image has nothing called " + std::string{name});
    return found->oop();
}

Shape instanceShape(Oop aClass) {
    return Shape::fromFormatField(untagInteger(fieldOf(aClass, ClassField::Format)));
}

// The new class and its metaclass start as copies of Object and its metaclass.
Handle newClass(std::string_view name, Shape shape, std::string_view superclass) {
    // Everything that allocates comes first, with its results in handles. The addresses fetched
    // below are then used without an allocation in between.
    const Handle nameSymbol = make(symbol(name));
    const Handle parent = Handle::of(globalNamed(superclass));
    const Handle metaclass = Handle::of(copyObject(classOfObject(globalNamed("Object"))));
    Handle aClass = Handle::of(copyObject(globalNamed("Object")));

    storeClassWord(aClass.oop(), metaclass.oop());
    // The metaclass inherits from the parent's metaclass, so that the class side follows the same
    // line as the instance side.
    storeField(metaclass.oop(), ClassField::Superclass, classOfObject(parent.oop()));
    storeField(metaclass.oop(), ClassField::ThisClass, aClass.oop());
    storeField(aClass.oop(), ClassField::Superclass, parent.oop());
    storeField(aClass.oop(), ClassField::Format, tagInteger(shape.formatField()));
    storeField(aClass.oop(), ClassField::Name, nameSymbol.oop());
    // Compact indices count from 1, and 0 means none: index 5 goes into field 4.
    if (shape.compactIndex != 0)
        storeField(wellKnown(WellKnown::CompactClasses), shape.compactIndex - 1, aClass.oop());
    return aClass;
}

// Prefers the image's class if the literal fits its shape. An unknown name is defined as a
// subclass of Object. A known name with the wrong shape gets a variant below its namesake, which
// stays out of `globals`, so the name still finds the image's class.
Oop classFor(const Literal& literal) {
    const Handle* namesake = findGlobal(literal.name());
    if (namesake != nullptr && instanceShape(namesake->oop()).holds(literal)) return namesake->oop();

    const Shape shape = Shape::of(literal);
    if (namesake == nullptr) return defineClass(literal.name(), shape, "Object").oop();
    Handle& variant = state->classesOnDemand[{std::string{literal.name()}, shape.formatField()}];
    if (variant.isNil()) variant = newClass(literal.name(), shape, literal.name());
    return variant.oop();
}

void pushChecked(Oop oop) {
    if (registers.stackPointer >= registers.stackLimit) throw std::logic_error("the Machine's stack is full");
    pushItem(oop);
}

void pushRawInstance(const Literal& literal) {
    const size_t count = literal.data().size() / (literal.kind() == Kind::Words ? WordSize : 1);
    pushChecked(newInstance(classFor(literal), static_cast<uint32_t>(count)));
    std::copy_n(literal.data().data(), literal.data().size(), bytesOf(stackItem(0)).data());
}

void pushPointerInstance(const Literal& literal) {
    const Oop aClass = classFor(literal);
    const std::span<const Literal> fields = literal.fields();
    // `newInstance` takes the number of indexed fields only: five fields in a class with two fixed
    // ones ask for 3.
    pushChecked(
        newInstance(aClass, static_cast<uint32_t>(fields.size()) - instanceShape(aClass).fixedFields));
    for (size_t i = 0; i < fields.size(); ++i) {
        // Making a field may move the parent, so the parent is reached through the stack. The
        // value must be popped first, to bring the parent back to item 0.
        push(fields[i]);
        const Oop value = popItem();
        storeField(stackItem(0), i, value);
    }
}

// Equal symbols must be one object, so a new one is made only if neither `symbols` nor the image's
// list has the text.
void pushSymbol(const Literal& literal) {
    const std::string text = literal.text();
    Handle& interned = liveState().symbols[text];
    if (interned.isNil()) {
        const std::span<const Oop> known = builderList(builder::SymbolsIndex);
        const auto found = std::ranges::find(known, text, textOf);
        if (found != known.end())
            pushChecked(*found);
        else
            pushRawInstance(literal);
        interned = Handle::of(popItem());
    }
    pushChecked(interned.oop());
}

// The cast leaves only 0 to 255 unchanged: 65 stays 65, but 300 becomes 44 and does not match.
bool isInCharacterTable(const Literal& literal) {
    return literal.isInstanceOf("Character") && literal.fields().size() == 1 &&
           literal[0] == static_cast<uint8_t>(literal[0].number());
}

}  // namespace

void begin(bool collectsAtEveryAllocation) {
    if (state != nullptr) throw std::logic_error("there is a Machine already");
    state = new State{collectsAtEveryAllocation};
    setCollectAtEveryAllocation(collectsAtEveryAllocation);
}

void end() {
    setCollectAtEveryAllocation(false);
    // This must come before the delete. The handles in the state free their roots as they go, and
    // with the new generation those destructors return before they touch `state`, which is null by
    // then.
    ++generation;
    delete std::exchange(state, nullptr);
}

Calm::Calm() {
    if (liveState().calmDepth++ == 0 && state->collectsAtEveryAllocation) setCollectAtEveryAllocation(false);
}

Calm::~Calm() {
    if (--state->calmDepth == 0 && state->collectsAtEveryAllocation) setCollectAtEveryAllocation(true);
}

void push(const Literal& literal) {
    // The order of these tests matters. `failure` is of kind Bytes and would otherwise be built as
    // an object, and symbols and table characters must be found rather than made anew.
    if (literal.kind() == Kind::Global) return pushChecked(globalNamed(literal.name()));
    if (literal.kind() <= Kind::Reference) return pushChecked(oopOf(literal));
    if (literal == failure) throw std::logic_error("the answer of a primitive that failed was passed on");
    if (literal.isInstanceOf("Symbol")) return pushSymbol(literal);
    if (isInCharacterTable(literal))
        return pushChecked(fieldOf(wellKnown(WellKnown::CharacterTable), literal[0].number()));
    return literal.kind() == Kind::Pointers ? pushPointerInstance(literal) : pushRawInstance(literal);
}

Handle make(const Literal& literal) {
    const Calm calm;
    push(literal);
    return Handle::of(popItem());
}

Handle defineClass(std::string_view name, Shape shape, std::string_view superclass) {
    const Calm calm;
    if (findGlobal(name) != nullptr) throw std::logic_error(std::string{name} + " exists already");
    // The right side runs first, so an unknown superclass throws before the name is entered.
    return state->globals[std::string{name}] = newClass(name, shape, superclass);
}

Handle& cachedMethod(std::string_view module, std::string_view function, size_t argumentCount) {
    return liveState()
        .methods[std::to_string(argumentCount).append(" ").append(module).append(" ").append(function)];
}

Literal hold(Oop object) {
    if (liveState().freeRoots.empty()) {
        // The object may be referred to from nowhere else, and growing the table allocates.
        // `rooted` keeps it alive and gives its new address.
        const Rooted rooted{object};
        growRootTable();
        object = rooted.get();
    }
    const uint32_t index = state->freeRoots.back();
    state->freeRoots.pop_back();
    storeField(wellKnown(RootTable), index, object);
    return Literal::ofReference(static_cast<int32_t>(index), std::make_shared<const Root>(index));
}

Oop oopOf(const Literal& held) {
    switch (held.kind()) {
    case Kind::Nil: return heap.nilObject;
    case Kind::Boolean: return booleanObject(held.boolean());
    case Kind::SmallInteger: return tagInteger(held.number());
    case Kind::Reference:
        // The cast turns a negative index into a huge one, which is refused as well.
        if (static_cast<uint32_t>(held.number()) < liveState().rootCount)
            return fieldOf(wellKnown(RootTable), held.number());
        throw std::logic_error("that object belongs to another Machine or Image");
    default: throw std::logic_error("the primitive failed");
    }
}

}  // namespace gorvel::test::live
