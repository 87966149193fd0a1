/*
 * Moves the running process between the register struct and the heap. Saving writes its position
 * into the process and its stack chunk, and loading reads the same fields back, so both must keep
 * to one encoding.
 */
#include "core/interpreter/registers.h"

#include "core/memory/remembered_set.h"

namespace gorvel::core {

void saveStackPointer() {
    const Oop chunk = registers.activeStackChunk;
    const auto used = static_cast<int32_t>(slotNumber(chunk, registers.stackPointer));
    initField(chunk, StackChunkField::StackPointer, tagInteger(used));
}

void saveActiveRegisters() {
    // The pc is kept as an offset from the bytecodes and not as an address, so it still holds
    // after a collection moves them; loading adds the same PcBias back.
    const auto pc =
        static_cast<int32_t>(registers.instructionPointer - bytecodesOf(registers.activeMethod) - PcBias);
    initField(registers.activeProcess, ProcessField::SavedPc, tagInteger(pc));
    storeField(registers.activeProcess, ProcessField::Method, registers.activeMethod);
    saveStackPointer();
}

void loadActiveRegisters(Oop process) {
    const Oop chunk = fieldOf(process, ProcessField::StackChunk);
    rememberIfOld(chunk);
    registers.activeProcess = process;
    registers.activeStackChunk = chunk;
    registers.stackLimit = chunk + chunkByteSize(chunk) - WordSize;
    // A chunk's field count follows its saved stack pointer, so this lands on the top slot.
    registers.stackPointer = chunk + referenceFieldCount(chunk) * WordSize;

    const auto pc = static_cast<uint32_t>(untagInteger(fieldOf(process, ProcessField::SavedPc)));
    registers.activeMethod = fieldOf(process, ProcessField::Method);
    registers.instructionPointer = bytecodesOf(registers.activeMethod) + pc + PcBias;
}

}  // namespace gorvel::core
