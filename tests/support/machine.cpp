/*
 * Runs primitives of the core on a loaded image, and checks what they leave behind. A call finds
 * or makes a method for the function, and `CheckedCall` lays out the operands, dispatches the
 * primitive and compares the stack with what it should be. A machine brings up the live objects
 * before the image, and unloads the modules before it ends them. Signals are read from the
 * semaphore's own count, after interrupts have been serviced.
 */
#include "tests/support/machine.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "core/host.h"
#include "core/interpreter/interrupts.h"
#include "core/interpreter/registers.h"
#include "core/memory/collector.h"
#include "core/modules/bindings.h"
#include "core/modules/loader.h"
#include "core/primitives/dispatch.h"
#include "tests/support/heap_check.h"
#include "tests/support/live_objects.h"
#include "tests/support/machine_host.h"
#include "tools/imagebuilder/image.h"

namespace gorvel::test {

using namespace core;

namespace {

// A SmallInteger, which collections do not change, so it can be compared after objects have moved.
constexpr Oop Sentinel = tagInteger(0x5E171E1);
constexpr int32_t PollingMicroseconds = 2000;

const std::vector<uint8_t>& kernelImage() {
    constexpr uint32_t StackSlots = 1024;
    // Built at the first use, and shared by the machines that follow.
    static const std::vector<uint8_t> bytes =
        builder::Image{{.hasBackgroundProcesses = false, .stackSlots = StackSlots}}.bytes();
    return bytes;
}

// Depth is kept as a slot number, because an address would be wrong once the chunk has moved.
uint32_t stackDepth() { return slotNumber(registers.activeStackChunk, registers.stackPointer); }

// One call of a primitive. It keeps a second copy of the operands, which collections update like the first:
//
//     receiver | arguments | sentinel | receiver | arguments
class CheckedCall {
public:
    // `start_` is a member, so it has noted the depth before the first push. If the body throws,
    // its destructor still runs and takes the operands off again. `name` must outlive the call,
    // since only a view of it is kept.
    CheckedCall(std::string_view name, std::span<const Literal> operands)
        : name_(name), count_(static_cast<uint32_t>(operands.size())) {
        if (operands.empty()) complain("needs a receiver");
        const live::Calm calm;
        for (const Literal& operand : operands) live::push(operand);
        // The sentinel and the second copy need `count_ + 1` more slots. Two operands take three
        // words, and at least one more must stay free.
        if (registers.stackLimit - registers.stackPointer <= (count_ + 1) * WordSize)
            complain("has too many arguments");
        pushItem(Sentinel);
        // The index stays the same because each push brings the next operand to that depth. With
        // receiver, argument and sentinel on the stack, item 2 is the receiver; once that is
        // pushed, item 2 is the argument.
        for (uint32_t i = 0; i < count_; ++i) pushItem(stackItem(count_));
    }

    Handle run(const Handle& method, uint32_t index) {
        // Tells afterwards whether the primitive has caused a full collection.
        const int32_t collections = heap.statistics.fullCollections;
        registers.messageSelector = registers.lookupClass = registers.methodClass = heap.nilObject;
        registers.receiverClass = classOfObject(stackItem(count_ - 1));
        registers.argumentCount = count_ - 1;
        registers.newMethod = method.oop();
        registers.primitiveIndex = index;
        const bool succeeded = dispatchPrimitive();

        checkStacks(succeeded);
        // A store that missed the write barrier after a collection must be found before the next one.
        if (heap.allocationsBetweenGCs == 0 && heap.statistics.fullCollections != collections)
            if (const std::string fault = heapFault(); !fault.empty()) complain("damaged the heap: " + fault);
        // The handle is made while the answer is still on the stack, before `start_` drops it.
        return succeeded ? Handle::of(stackItem(0)) : Handle::ofFailure();
    }

private:
    // Puts the registers back, however the call ends.
    struct Start {
        uint32_t depth = stackDepth();
        uint32_t gcSafeCount = heap.gcSafeCount;

        ~Start() {
            registers.stackPointer = slotAddress(registers.activeStackChunk, depth);
            registers.successFlag = true;
            heap.gcSafeCount = gcSafeCount;
        }
    };

    // From depth 10 with two operands the call starts at 15. Success must leave 14, with the
    // answer above the sentinel, and failure must leave 15. The cast makes one item too few show
    // as -1.
    void checkStacks(bool succeeded) const {
        if (heap.gcSafeCount != start_.gcSafeCount) complain("left the GC-safe stack unbalanced");
        const uint32_t left = succeeded ? 1 : count_;
        const auto surplus = static_cast<int32_t>(stackDepth() - (start_.depth + count_ + 1 + left));
        if (surplus != 0)
            complain((succeeded ? "succeeded" : "failed") +
                     (" with the stack off by " + std::to_string(surplus)));
        // The depth is right by now, so the sentinel lies just below the answer or the operands.
        if (stackItem(left) != Sentinel) complain("wrote below its receiver");
        if (succeeded && stackItem(0) == 0) complain("answered no object");
        // With two operands, items 0 and 1 are compared with items 3 and 4. This sees an operand
        // that was replaced, not a change inside one.
        for (uint32_t i = 0; !succeeded && i < count_; ++i)
            if (stackItem(i) != stackItem(i + count_ + 1)) complain("failed, but changed the stack");
    }

    [[noreturn]] void complain(const std::string& what) const {
        throw std::logic_error(std::string{name_} + " " + what);
    }

    std::string_view name_;
    uint32_t count_;
    Start start_;
};

builder::Assembler methodFor(std::span<const Literal> operands) {
    constexpr size_t MostArguments = 15;
    // Without operands the subtraction wraps, and the limit makes it 15; `CheckedCall` then
    // complains about the receiver. The limit touches only the method, as the argument count in
    // the registers comes from the operands.
    return builder::Assembler{std::vector<std::string>(std::min(operands.size() - 1, MostArguments))};
}

int32_t excessSignals(const TestSemaphore& semaphore) {
    serviceInterrupts();
    return static_cast<int32_t>(semaphore.semaphore[SemaphoreField::ExcessSignals].integer());
}

}  // namespace

void unloadEveryModule() {
    // A module's description begins with its name. One that refuses to go is passed over.
    size_t position = 1;
    while (const auto description = loadedModuleNameAt(position)) {
        unloadModuleNamed(description->substr(0, description->find(' ')));
        // After a module has gone, another description or none stands at this position, so the
        // position moves on only past one that is still there.
        if (loadedModuleNameAt(position) == description) ++position;
    }
}

Machine::Machine(std::string_view module, Collection collection, const builder::Image* image)
    : module_(module) {
    live::begin(collection == Collection::AtEveryAllocation);
    try {
        if (image != nullptr)
            startHostWith(image->bytes());
        else
            startHostWith(kernelImage());
    } catch (...) {
        // No destructor runs for a constructor that throws. Without this the state would remain,
        // and the next machine would be refused.
        live::end();
        throw;
    }
}

Machine::~Machine() {
    unloadEveryModule();
    live::end();
}

Handle Machine::make(const Literal& literal) { return live::make(literal); }

Handle Machine::defineClass(std::string_view name, Shape shape, std::string_view superclass) {
    return live::defineClass(name, shape, superclass);
}

void Machine::collectGarbage() { collectAll(); }

Handle Machine::callInWith(std::string_view module, std::string_view function,
                           std::span<const Literal> operands) {
    // The count includes the receiver. The method is made at the first call and used again after
    // that. If `findExport` throws, the place stays nil and the next call tries again.
    Handle& method = live::cachedMethod(module, function, operands.size());
    if (method.isNil()) {
        // Without a module, the name may be an obsolete one that only the primitive can translate.
        if (!module.empty()) findExport(module, function);
        method = make(methodFor(operands).namedPrimitive(module, function).returnReceiver().method());
    }
    return CheckedCall{function, operands}.run(method, NamedPrimitiveIndex);
}

Handle Machine::callNumberedWith(uint32_t index, std::span<const Literal> operands) {
    const std::string name = "primitive " + std::to_string(index);
    if (index >= PrimitiveCount) throw std::logic_error("there is no " + name);
    Handle& method = live::cachedMethod({}, name, operands.size());
    if (method.isNil()) method = make(methodFor(operands).primitive(index).returnReceiver().method());
    return CheckedCall{name, operands}.run(method, index);
}

bool Machine::loadModule(std::string_view module) {
    // Asks for no function, only for the module. The copy supplies the terminating zero that a
    // view may lack.
    return findFunctionInModule(nullptr, std::string{module}.c_str()) != nullptr;
}

bool Machine::unloadModule(std::string_view module) {
    if (!unloadModuleNamed(module)) return false;
    // Bindings to functions in the module must not outlast it.
    forgetExternalBindings();
    return true;
}

void* Machine::findExport(std::string_view module, std::string_view name) {
    void* address = findExternalFunction(name, module);
    if (address == nullptr)
        throw std::logic_error(
            "module \"" + std::string{module} +
            (loadModule(module) ? "\" does not export " + std::string{name} : "\" does not load"));
    return address;
}

// Reading the failure also clears it, so a second call at once answers false.
bool Machine::takeFailure() { return !std::exchange(registers.successFlag, true); }

TestSemaphore Machine::newSemaphore() {
    const Handle semaphore = make(instanceOf("Semaphore", {nil, nil, 0}));
    const Handle table = Handle::of(wellKnown(WellKnown::ExternalObjects));
    size_t free = 0;
    while (free < table.size() && !table[free].isNil()) ++free;
    // The table is full, so it is replaced by one of twice the size. `free` equals the old size,
    // which makes it the first new field. `table` still holds the old array, so the new one is
    // looked up below.
    if (free == table.size()) {
        Literals grown(2 * free);
        for (size_t i = 0; i < free; ++i) grown[i] = table[i];
        Handle::of(heap.wellKnownObjects).set(WellKnown::ExternalObjects, arrayOf(grown));
    }
    Handle::of(wellKnown(WellKnown::ExternalObjects)).set(free, semaphore);
    // The index given out counts from 1: field 0 is semaphore 1.
    return {semaphore, static_cast<int32_t>(free + 1)};
}

bool Machine::waitForSignal(const TestSemaphore& semaphore, int milliseconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds{milliseconds};
    for (;;) {
        host::ioProcessWindowMessages();
        // Looks before it tests the deadline, so a wait of 0 milliseconds still finds a signal
        // that is there. It takes one and leaves the rest: a count of 3 becomes 2.
        if (const int32_t count = excessSignals(semaphore); count > 0) {
            semaphore.semaphore.set(SemaphoreField::ExcessSignals, count - 1);
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        host::ioWaitForInput(PollingMicroseconds);
    }
}

int Machine::takeSignals(const TestSemaphore& semaphore) {
    const int32_t count = excessSignals(semaphore);
    semaphore.semaphore.set(SemaphoreField::ExcessSignals, 0);
    return count;
}

}  // namespace gorvel::test
