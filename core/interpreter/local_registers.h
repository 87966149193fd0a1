// The three hot registers as machine pointers, and what entering and leaving a frame does to them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/interpreter/registers.h"

// The loop's state stays in machine registers only if nothing that is handed it is ever called out of line.
#define GORVEL_INLINE [[gnu::always_inline]] inline

namespace gorvel::core {

struct LocalRegisters {
    const uint8_t* ip;  // the last byte consumed
    Oop* sp;            // the top slot
    const Oop* method;  // the running method's header, so that method[n] is its field n counted from 1

    GORVEL_INLINE static LocalRegisters load() {
        return {pointerTo<uint8_t>(registers.instructionPointer), pointerTo(registers.stackPointer),
                pointerTo(registers.activeMethod)};
    }

    GORVEL_INLINE void store() const {
        registers.instructionPointer = addressOf(ip);
        registers.stackPointer = addressOf(sp);
        registers.activeMethod = addressOf(method);
    }

    GORVEL_INLINE uint32_t nextByte() { return *++ip; }
    GORVEL_INLINE Oop& slot(size_t depth) const { return *(sp - depth); }
    GORVEL_INLINE void push(Oop oop) { *++sp = oop; }
    GORVEL_INLINE Oop pop() { return *sp--; }

    GORVEL_INLINE void replace(size_t count, Oop oop) {
        sp -= count - 1;
        *sp = oop;
    }

    GORVEL_INLINE Oop methodField(MethodField field) const { return method[1 + static_cast<size_t>(field)]; }
    GORVEL_INLINE MethodHeaderWord methodHeader() const { return MethodHeaderWord{method + 1}; }

    // This is the only check on the stack's bounds: a method's frame size covers all that it pushes.
    GORVEL_INLINE bool hasRoomFor(Oop callee) const {
        return addressOf(sp) + MethodHeaderWord{callee}.frameBytes() < registers.stackLimit;
    }

    // Pushes the frame link and continues at the callee's first bytecode.
    GORVEL_INLINE void enter(Oop callee) {
        const Oop calleeBytecodes = bytecodesOf(callee);
        push(savedPcWord(addressOf(ip) - methodField(MethodField::Bytecodes)));
        push(addressOf(method));
        method = pointerTo(callee);
        ip = pointerTo<uint8_t>(calleeBytecodes) + WordSize - 1;
    }

    // Continues in the caller of the frame that has this method slot. The stack is left as it is.
    GORVEL_INLINE void resumeCallerOf(const Oop* methodSlot) {
        method = pointerTo(methodSlot[0]);
        ip = pointerTo<uint8_t>(methodField(MethodField::Bytecodes) + offsetOfSavedPc(methodSlot[-1]));
    }

    // Drops that frame and all above it, and leaves the result in the place of its receiver.
    GORVEL_INLINE void leave(Oop* methodSlot, size_t argumentCount, Oop result) {
        resumeCallerOf(methodSlot);
        sp = methodSlot - FrameLinkSlots - argumentCount;
        *sp = result;
    }
};

}  // namespace gorvel::core
