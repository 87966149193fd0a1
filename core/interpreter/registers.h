// The interpreter's registers, and the stack as primitives see it.
#pragma once

#include <cstdint>

#include "core/interpreter/layouts.h"

namespace gorvel::core {

struct Registers {
    // The running process. The loop keeps the first three in locals, and stores them before it calls out.
    Address instructionPointer = 0;  // the last bytecode byte consumed
    Address stackPointer = 0;        // the top slot
    Oop activeMethod = 0;
    Oop activeProcess = 0;
    Oop activeStackChunk = 0;
    Address stackLimit = 0;  // the chunk's last slot

    // The send under way. A selector may be a SmallInteger.
    Oop messageSelector = 0;
    uint32_t argumentCount = 0;
    Oop receiverClass = 0;
    Oop lookupClass = 0;
    Oop methodClass = 0;
    Oop newMethod = 0;
    uint32_t primitiveIndex = 0;
    bool successFlag = true;
};

inline Registers registers;

// Writes the registers into the active process and its stack chunk.
void saveActiveRegisters();
// Writes only the stack pointer, which makes the active chunk as readable as any other.
void saveStackPointer();
// Sets the registers from a process. Its chunk is remembered, since stores into it bypass the write barrier.
void loadActiveRegisters(Oop process);

// The top of the stack is at depth 0.
inline Oop& stackItem(uint32_t depth) { return wordAt(registers.stackPointer - depth * WordSize); }
inline void dropItems(uint32_t count) { registers.stackPointer -= count * WordSize; }

inline void pushItem(Oop oop) {
    registers.stackPointer += WordSize;
    stackItem(0) = oop;
}

inline Oop popItem() {
    const Oop top = stackItem(0);
    dropItems(1);
    return top;
}

inline void failPrimitive() { registers.successFlag = false; }
inline bool primitiveFailed() { return !registers.successFlag; }

// Fails the primitive unless the condition holds, and answers the condition.
inline bool check(bool condition) {
    if (!condition) [[unlikely]]
        failPrimitive();
    return condition;
}

}  // namespace gorvel::core
