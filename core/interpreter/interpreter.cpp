// The interpreter loop: threaded dispatch over the instructions of instructions.h.
#include "core/interpreter/interpreter.h"

#include "core/interpreter/compiler_hooks.h"
#include "core/interpreter/instructions.h"
#include "core/modules/bindings.h"
#include "core/primitives/display.h"

namespace gorvel::core {
namespace {

// Answers false for a special selector that has to be sent after all.
template <uint8_t Code>
GORVEL_INLINE bool run(LocalRegisters& vm) {
    constexpr Bytecode Row = bytecodeInfo[Code].bytecode;
    if constexpr (Row < FirstSpecialBytecode || Row == Bytecode::Unknown)
        execute<Row>(vm, Code - codeOf(Row));
    else if constexpr (requires { tryInline<Row>(vm); })
        return tryInline<Row>(vm);
    else
        send(vm, specialSelector(Row), -bytecodeInfo[Code].fixedEffect);
    return true;
}

}  // namespace

// Every code has a handler of its own, in which its operand is a constant, and which ends in a jump of its
// own to the next handler. That gives the processor one branch to predict for each instruction.
// clang-format off
#define SIXTEEN_CODES(X, h)                                                                                   \
    X(h##0) X(h##1) X(h##2) X(h##3) X(h##4) X(h##5) X(h##6) X(h##7)                                           \
    X(h##8) X(h##9) X(h##A) X(h##B) X(h##C) X(h##D) X(h##E) X(h##F)
#define EVERY_CODE(X)                                                                                         \
    SIXTEEN_CODES(X, 0x0) SIXTEEN_CODES(X, 0x1) SIXTEEN_CODES(X, 0x2) SIXTEEN_CODES(X, 0x3)                   \
    SIXTEEN_CODES(X, 0x4) SIXTEEN_CODES(X, 0x5) SIXTEEN_CODES(X, 0x6) SIXTEEN_CODES(X, 0x7)                   \
    SIXTEEN_CODES(X, 0x8) SIXTEEN_CODES(X, 0x9) SIXTEEN_CODES(X, 0xA) SIXTEEN_CODES(X, 0xB)                   \
    SIXTEEN_CODES(X, 0xC) SIXTEEN_CODES(X, 0xD) SIXTEEN_CODES(X, 0xE) SIXTEEN_CODES(X, 0xF)

#define HANDLER_ADDRESS(code) (&&handler##code),
#define HANDLER(code)                                                                                         \
    handler##code:                                                                                            \
    if (!run<code>(vm)) [[unlikely]] goto sendSpecialSelector;                                                \
    goto* handlers[vm.nextByte()];
// clang-format on

[[gnu::flatten]] void runBytecodes() {
    static const void* const bytecodeHandlerTable[] = {EVERY_CODE(HANDLER_ADDRESS)};
    // Once the compiler has lost track of the table's address, it keeps it in a register. A 32-bit x86 has
    // too few to spare one, and its jump can index the table at its own address instead.
    const void* const* handlers = bytecodeHandlerTable;
    if constexpr (!HasWordSizedPointers) asm("" : "+r"(handlers));
    auto vm = LocalRegisters::load();
    goto* handlers[vm.nextByte()];

    EVERY_CODE(HANDLER)

sendSpecialSelector:
    send(vm, specialSelector(static_cast<Bytecode>(*vm.ip)), -bytecodeInfo[*vm.ip].fixedEffect);
    goto* handlers[vm.nextByte()];
}

void resetInterpreter() {
    const Oop nil = heap.nilObject;
    registers = {.activeMethod = nil,
                 .activeProcess = nil,
                 .activeStackChunk = nil,
                 .messageSelector = nil,
                 .receiverClass = nil,
                 .lookupClass = nil,
                 .methodClass = nil,
                 .newMethod = nil};
    resetCompilerHooks();
    forgetExternalBindings();
    resetInterrupts();
    rearmFinalStack();
    deferDisplayUpdates = false;
}

uint8_t byteAtInstructionPointer() {
    const Address address = registers.instructionPointer;
    return address >= memoryStart && address < heap.memoryLimit ? *pointerTo<uint8_t>(address) : 0;
}

}  // namespace gorvel::core
