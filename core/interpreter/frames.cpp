/*
 * Links running frames to handle objects and uses the chain of handles to return a value from a
 * frame further down the stack. A flag bit in the slot below a frame's method slot records that it
 * has a handle, so asking again yields the same one. Unwinding first finds the target without
 * changing anything, then retires handles from the newest on, and either leaves the target frame
 * or hands over to the handler of a protected frame on the way.
 */
#include "core/interpreter/frames.h"

#include "core/interpreter/activation.h"
#include "core/interpreter/local_registers.h"
#include "core/interpreter/lookup.h"
#include "core/memory/allocation.h"
#include "core/memory/remembered_set.h"

namespace gorvel::core {
namespace {

// A handle's position is the number of its frame's method slot, times four, tagged.
constexpr uint32_t PositionBits = 0x0FFFFFFC;
constexpr uint32_t UnwindHandlerArguments = 3;

Oop firstFrameHandle() { return fieldOf(registers.activeProcess, ProcessField::FirstFrameHandle); }

// Masking drops the tag and the flag bits. Slot 10 is stored as 41, which the mask turns into 40,
// and dividing by the word size gives 10 again.
Oop* methodSlotOf(Oop handle) {
    const uint32_t slot = (fieldOf(handle, FrameHandleField::Position) & PositionBits) / WordSize;
    return pointerTo(slotAddress(registers.activeStackChunk, slot));
}

Oop newFrameHandle(uint32_t methodSlotDepth) {
    constexpr uint32_t ByteSize = (1 + static_cast<uint32_t>(FrameHandleField::Count)) * WordSize;
    const Oop handle = newSmallInstance(wellKnown(WellKnown::FrameHandleClass), ByteSize);
    // Read only after the allocation above, which may have moved the chunk and the stack pointer
    // with it.
    const uint32_t slot = slotNumber(registers.activeStackChunk, registers.stackPointer) - methodSlotDepth;
    initField(handle, FrameHandleField::Process, registers.activeProcess);
    initField(handle, FrameHandleField::Position, slot * WordSize | 1);
    initField(handle, FrameHandleField::Method, registers.activeMethod);
    initField(handle, FrameHandleField::Next, firstFrameHandle());
    initField(handle, FrameHandleField::HomeMarker, heap.nilObject);
    return handle;
}

// A protected frame has one argument. Marker and value take the place of its link, which turns what is left
// of it into a send of three arguments from its caller.
void callUnwindHandler(Oop* methodSlot) {
    // Both are read before the stack is cut back, because they lie above the new top.
    const Oop marker = stackItem(1);
    const Oop value = stackItem(0);
    auto local = LocalRegisters::load();
    // Must come before the pushes, which overwrite the link that it reads.
    local.resumeCallerOf(methodSlot);
    local.sp = methodSlot - FrameLinkSlots;
    local.push(marker);
    local.push(value);
    local.store();

    registers.messageSelector = wellKnown(WellKnown::UnwindSelector);
    registers.argumentCount = UnwindHandlerArguments;
    probeMethodCache(classOfObject(stackItem(UnwindHandlerArguments)));
    executeNewMethod();
}

}  // namespace

void pushFrameHandle(uint32_t methodSlotDepth) {
    if ((stackItem(methodSlotDepth + 1) & HasHandleBit) == 0) {
        const Oop handle = newFrameHandle(methodSlotDepth);
        // Set only after the handle exists, so that the bit and the chain agree.
        stackItem(methodSlotDepth + 1) |= HasHandleBit;
        storeField(registers.activeProcess, ProcessField::FirstFrameHandle, handle);
    }
    pushItem(firstFrameHandle());
}

void retireFirstFrameHandle() {
    const Oop handle = firstFrameHandle();
    storeField(registers.activeProcess, ProcessField::FirstFrameHandle,
               fieldOf(handle, FrameHandleField::Next));
    storeField(handle, FrameHandleField::Process, heap.nilObject);
}

bool unwindToFrame() {
    Oop target = firstFrameHandle();
    while (target != heap.nilObject && fieldOf(target, FrameHandleField::HomeMarker) != stackItem(1))
        target = fieldOf(target, FrameHandleField::Next);
    if (target == heap.nilObject) return false;

    for (Oop handle = firstFrameHandle(); handle != target; handle = firstFrameHandle()) {
        retireFirstFrameHandle();
        // Retiring cleared only the handle's process, so its position can still be read here.
        if ((fieldOf(handle, FrameHandleField::Position) & ProtectedFrameBit) != 0) {
            callUnwindHandler(methodSlotOf(handle));
            return true;
        }
    }

    retireFirstFrameHandle();
    // The target's own method gives the argument count, since the running method is a different
    // one when frames in between are left.
    const MethodHeaderWord header{fieldOf(target, FrameHandleField::Method)};
    auto local = LocalRegisters::load();
    local.leave(methodSlotOf(target), header.argumentCount(), stackItem(0));
    local.store();
    return true;
}

}  // namespace gorvel::core
