#include "core/primitives/dispatch.h"

#include <array>

#include "core/host.h"
#include "core/interpreter/interrupts.h"
#include "core/modules/bindings.h"
#include "core/primitives/protocol.h"

namespace gorvel::core {
namespace {

// A send runs quick primitives itself. They come here through perform and the like, with any receiver at all.
void primitiveQuick() {
    const uint32_t index = registers.primitiveIndex;
    if (index < QuickFirstField || check(hasFields(receiver(), index - QuickFirstField + 1)))
        answer(quickAnswer(index, receiver()));
}

struct TableEntry {
    Primitive function;
    uint32_t argumentCount;
};

// A number that the core does not claim belongs to a module, or fails for want of one.
const std::array<TableEntry, PrimitiveCount> primitiveTable = [] {
    std::array<TableEntry, PrimitiveCount> table{};
    for (uint32_t index = 0; index < PrimitiveCount; ++index)
        table[index] = {isQuickPrimitive(index) ? primitiveQuick : callNumberedBinding, AnyArgumentCount};
    for (const auto rows : {arithmeticPrimitives(), controlPrimitives(), displayPrimitives(),
                            indexingPrimitives(), inputPrimitives(), memoryPrimitives(), modulePrimitives(),
                            objectPrimitives(), processPrimitives(), systemPrimitives(), textPrimitives()})
        for (const PrimitiveRow& row : rows) table[row.index] = {row.function, row.argumentCount};
    return table;
}();

bool runPrimitive() {
    const auto [function, argumentCount] = primitiveTable[registers.primitiveIndex];
    registers.successFlag = argumentCount == registers.argumentCount || argumentCount == AnyArgumentCount;
    if (registers.successFlag) [[likely]]
        function();
    return registers.successFlag;
}

// A long primitive must not make the timer late. After a failure, the method's code is entered first.
[[gnu::noinline]] bool runPrimitiveWatchingTimer() {
    const uint32_t tickBefore = host::ioTickCount();
    const bool succeeded = runPrimitive();
    if (host::ioTickCount() != tickBefore && imageMilliseconds() >= interrupts.nextWakeupTick) {
        if (succeeded)
            serviceInterrupts();
        else
            forceInterruptCheck();
    }
    return succeeded;
}

}  // namespace

bool dispatchPrimitive() {
    return interrupts.nextWakeupTick == 0 ? runPrimitive() : runPrimitiveWatchingTimer();
}

bool dispatchBoundPrimitive(Primitive function) {
    if (interrupts.nextWakeupTick != 0) return runPrimitiveWatchingTimer();
    // A named primitive takes any number of arguments.
    registers.successFlag = true;
    function();
    return registers.successFlag;
}

}  // namespace gorvel::core
