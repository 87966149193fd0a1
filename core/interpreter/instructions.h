// What each instruction does. Only the loop includes this, and inlines all of it.
//
// Three rules keep the interpreter correct:
// 1. Whatever may allocate, switch processes or look at the registers is called through callOut.
// 2. After a callOut every object may have moved, so no reference is kept across one: operands stay on the
//    stack until the instruction has made room for its result.
// 3. Stores into the running chunk need no write barrier, because that chunk is always remembered.
//    Stores into any other object do.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

#include "core/interpreter/activation.h"
#include "core/interpreter/arithmetic.h"
#include "core/interpreter/bytecodes.h"
#include "core/interpreter/fatal_error.h"
#include "core/interpreter/frames.h"
#include "core/interpreter/indexed_access.h"
#include "core/interpreter/interrupts.h"
#include "core/interpreter/local_registers.h"
#include "core/interpreter/lookup.h"
#include "core/interpreter/method_cache.h"
#include "core/primitives/dispatch.h"
#include "gorvel/numeric.h"

namespace gorvel::core {

// Writes the local copies back to the registers, runs the function and loads them again, since it
// may have changed them. Arguments are evaluated before the store, so an operand byte read in the
// call is already behind the saved instruction pointer. Their types come from the function alone,
// which lets a plain 0 stand for a uint32_t.
template <class... Arguments>
GORVEL_INLINE void callOut(LocalRegisters& vm, void (*function)(Arguments...),
                           std::type_identity_t<Arguments>... arguments) {
    vm.store();
    function(arguments...);
    vm = LocalRegisters::load();
}

// After this a small instance of that size can be placed without a collection. References must be
// read from the stack afterwards, because making room may move objects.
GORVEL_INLINE void makeRoomForSmallInstance(LocalRegisters& vm, uint32_t byteSize) {
    const uint32_t room = roomForSmallInstance(byteSize);
    if (!hasRoomFor(room)) [[unlikely]]
        callOut(vm, makeRoomFor, room);
}

GORVEL_INLINE void pollInterrupts(LocalRegisters& vm) {
    if (countDown()) [[unlikely]]
        callOut(vm, serviceInterrupts);
}

// ---- Sends

GORVEL_INLINE void activate(LocalRegisters& vm, Oop method) {
    // With room in the chunk the frame is built in place. Otherwise the method travels in a
    // register, which activateNewMethod reads once the locals are stored.
    if (vm.hasRoomFor(method)) [[likely]]
        return vm.enter(method);
    registers.newMethod = method;
    callOut(vm, activateNewMethod);
}

// Expects the selector, argument count and lookup class in the registers already. The probe finds
// the method that executeNewMethod then runs.
[[gnu::noinline]] inline void lookUpAndExecute() {
    probeMethodCache(registers.lookupClass);
    executeNewMethod();
}

// The send registers are written only on the paths that lead to someone who reads them.
GORVEL_INLINE void sendFrom(LocalRegisters& vm, Oop selector, uint32_t argumentCount, Oop receiverClass,
                            Oop lookupClass) {
    // A hit without a primitive enters the method at once, and a quick primitive only swaps
    // receiver and arguments for its answer, hence argumentCount + 1 slots. Neither needs the
    // selector or the classes in the registers. What remains goes through callOut with the
    // registers filled.
    const MethodCacheEntry* entry = findInMethodCache(selector, lookupClass);
    if (entry != nullptr) [[likely]] {
        const uint32_t primitive = entry->primitiveIndex;
        if (primitive == 0) [[likely]] {
            activate(vm, entry->method);
            return pollInterrupts(vm);
        }
        if (isQuickPrimitive(primitive))
            return vm.replace(argumentCount + 1, quickAnswer(primitive, vm.slot(argumentCount)));
        // Set only on a hit. After a miss, lookUpAndExecute has to find the method first.
        registers.newMethod = entry->method;
        registers.primitiveIndex = primitive;
    }
    registers.messageSelector = selector;
    registers.argumentCount = argumentCount;
    registers.receiverClass = receiverClass;
    registers.lookupClass = lookupClass;
    if (entry != nullptr && entry->bound.function != nullptr)
        return callOut(vm, executeBoundPrimitive, entry->bound);
    callOut(vm, entry != nullptr ? executeNewMethod : lookUpAndExecute);
}

GORVEL_INLINE void send(LocalRegisters& vm, Oop selector, uint32_t argumentCount) {
    // The receiver lies below its arguments: with 2 arguments it is slot 2.
    const Oop receiverClass = classOfObject(vm.slot(argumentCount));
    sendFrom(vm, selector, argumentCount, receiverClass, receiverClass);
}

// For the sends that stand for an error, which deserve no code in the loop.
[[gnu::noinline]] inline void sendWellKnown(WellKnown selector, uint32_t argumentCount) {
    // Works on the registers and not on a LocalRegisters, so it has to run inside a callOut.
    registers.messageSelector = wellKnown(selector);
    registers.argumentCount = argumentCount;
    registers.lookupClass = registers.receiverClass = classOfObject(stackItem(argumentCount));
    lookUpAndExecute();
}

// ---- The form of an instruction

// `k` is the operand that a row of several codes holds in the code itself.
template <Bytecode>
void execute(LocalRegisters& vm, uint32_t k);

// A special selector answers whether its inline operation applied. If not it has changed nothing, and is
// sent.
template <Bytecode>
bool tryInline(LocalRegisters& vm) = delete;

#define INSTRUCTION(name)                                                            \
    template <>                                                                      \
    GORVEL_INLINE void execute<Bytecode::name>([[maybe_unused]] LocalRegisters & vm, \
                                               [[maybe_unused]] uint32_t k)

#define SPECIAL(name) \
    template <>       \
    GORVEL_INLINE bool tryInline<Bytecode::name>(LocalRegisters & vm)

// Counted from the method's header like the literal operands in the code, hence the 1 added to the
// field's index.
constexpr uint32_t FirstLiteralOperand = static_cast<uint32_t>(MethodField::FirstLiteral) + 1;

// A stack slot's depth and a field number, in two bytes or packed into one.
struct FieldOperand {
    size_t depth;
    size_t field;
};

// Braces fix the order of evaluation from left to right, so the first byte is the depth and the
// second the field.
GORVEL_INLINE FieldOperand wideOperand(LocalRegisters& vm) { return {vm.nextByte(), vm.nextByte()}; }

GORVEL_INLINE FieldOperand packedOperand(LocalRegisters& vm) {
    const uint32_t byte = vm.nextByte();
    // The byte 0x23 means depth 2 and field 3. Neither can exceed 15 in this form.
    return {byte >> 4, byte & 0xF};
}

// Operands count fields from 1, which makes the number an index from the header.
GORVEL_INLINE Oop fieldNumber(Oop object, size_t field) { return pointerTo(object)[field]; }

// A push names its slot by the depth that it has afterwards.
GORVEL_INLINE Oop slotForPush(const LocalRegisters& vm, size_t depth) { return *(vm.sp + 1 - depth); }

// Depth 1 is the present top here, because the depth is counted as if the push had been done.
GORVEL_INLINE Oop fieldForPush(const LocalRegisters& vm, FieldOperand operand) {
    return fieldNumber(slotForPush(vm, operand.depth), operand.field);
}

// The value stays on the stack. The object may be any old one, so the store check must follow the
// store.
GORVEL_INLINE void storeTopInto(const LocalRegisters& vm, Oop object, size_t field) {
    const Oop value = vm.slot(0);
    pointerTo(object)[field] = value;
    storeCheck(object, value);
}

// Unlike in a push, the depth is counted with the value still on top, so depth 1 is the slot just
// below it.
GORVEL_INLINE void storeTopIntoField(const LocalRegisters& vm, FieldOperand operand) {
    storeTopInto(vm, vm.slot(operand.depth), operand.field);
}

GORVEL_INLINE void storeTopIntoInnerField(const LocalRegisters& vm, FieldOperand outer, size_t field) {
    storeTopInto(vm, fieldNumber(vm.slot(outer.depth), outer.field), field);
}

template <Bytecode Store>
GORVEL_INLINE void storeAndPop(LocalRegisters& vm, uint32_t k) {
    // The store runs before the pop, so its operands mean the same as in the plain store
    // instruction.
    execute<Store>(vm, k);
    vm.pop();
}

// ---- Slots, fields and constants

INSTRUCTION(Pop) { vm.pop(); }
INSTRUCTION(PopMany) { vm.sp -= vm.nextByte(); }
INSTRUCTION(PushSlot) { vm.push(slotForPush(vm, vm.nextByte())); }
// With k = 0 this duplicates the top, as PushSlot does with operand 1.
INSTRUCTION(PushNearSlot) { vm.push(vm.slot(k)); }
INSTRUCTION(StoreSlot) { vm.slot(vm.nextByte()) = vm.slot(0); }
// Starts one below the top, since k = 0 would otherwise store the value into itself. No store
// check is needed, because the target is the running chunk.
INSTRUCTION(StoreNearSlot) { vm.slot(k + 1) = vm.slot(0); }
INSTRUCTION(PopIntoSlot) { storeAndPop<Bytecode::StoreSlot>(vm, k); }
INSTRUCTION(PopIntoNearSlot) { storeAndPop<Bytecode::StoreNearSlot>(vm, k); }

INSTRUCTION(PushField) { vm.push(fieldForPush(vm, wideOperand(vm))); }
INSTRUCTION(PushFirstField) { vm.push(fieldForPush(vm, {vm.nextByte(), 1})); }
INSTRUCTION(PushFieldPacked) { vm.push(fieldForPush(vm, packedOperand(vm))); }
INSTRUCTION(StoreField) { storeTopIntoField(vm, wideOperand(vm)); }
INSTRUCTION(StoreFieldPacked) { storeTopIntoField(vm, packedOperand(vm)); }
INSTRUCTION(PopIntoField) { storeAndPop<Bytecode::StoreField>(vm, k); }
INSTRUCTION(PopIntoFieldPacked) { storeAndPop<Bytecode::StoreFieldPacked>(vm, k); }

INSTRUCTION(PushInnerField) {
    // Fetched in a statement of its own, so that the depth and field bytes are consumed before the
    // byte for the inner field.
    const Oop inner = fieldForPush(vm, wideOperand(vm));
    vm.push(fieldNumber(inner, vm.nextByte()));
}

INSTRUCTION(PushBoxed) { vm.push(fieldOf(fieldForPush(vm, packedOperand(vm)), BoxField::Value)); }

INSTRUCTION(PushFieldOfCopied) {
    const auto [depth, field] = packedOperand(vm);
    // The slot holds a closure, and the field is taken from the object that is its first copied
    // value.
    vm.push(fieldNumber(fieldOf(slotForPush(vm, depth), ClosureField::FirstCopiedValue), field));
}

INSTRUCTION(StoreInnerField) {
    // Kept in a variable because the order in which call arguments are evaluated is unspecified,
    // and the outer operand's two bytes come first in the code.
    const FieldOperand outer = wideOperand(vm);
    storeTopIntoInnerField(vm, outer, vm.nextByte());
}

// A box has a single field, so its number is 1.
INSTRUCTION(StoreBoxed) { storeTopIntoInnerField(vm, packedOperand(vm), 1); }
INSTRUCTION(PopIntoInnerField) { storeAndPop<Bytecode::StoreInnerField>(vm, k); }
INSTRUCTION(PopIntoBoxed) { storeAndPop<Bytecode::StoreBoxed>(vm, k); }

INSTRUCTION(PushNils) {
    const Oop nil = heap.nilObject;
    // A count of 0 pushes nothing.
    for (uint32_t count = vm.nextByte(); count > 0; --count) vm.push(nil);
}

INSTRUCTION(PushTrue) { vm.push(heap.trueObject); }
INSTRUCTION(PushFalse) { vm.push(heap.falseObject); }
INSTRUCTION(PushNil) { vm.push(heap.nilObject); }
// k = 0 pushes -1, k = 1 pushes 0, and so on upwards.
INSTRUCTION(PushTinyInteger) { vm.push(tagInteger(static_cast<int32_t>(k) - 1)); }
INSTRUCTION(PushByte) { vm.push(tagInteger(static_cast<int32_t>(vm.nextByte()))); }
INSTRUCTION(PushLiteral) { vm.push(vm.method[vm.nextByte()]); }
// k counts from the first literal, whereas the byte of PushLiteral already counts from the header.
INSTRUCTION(PushNearLiteral) { vm.push(vm.method[FirstLiteralOperand + k]); }

// ---- Jumps

template <Bytecode Jump>
GORVEL_INLINE size_t jumpDistance(LocalRegisters& vm) {
    const uint32_t first = vm.nextByte();
    // A jump of two bytes has a one-byte distance. Longer ones hold the high byte first, so 0x01
    // and 0x2C make 300.
    return bytecodeInfo[codeOf(Jump)].length == 2 ? first : first << 8 | vm.nextByte();
}

template <Bytecode Jump>
GORVEL_INLINE void jumpIf(LocalRegisters& vm, bool condition) {
    // Read whether or not the jump is taken, since this also moves the instruction pointer past
    // the operand.
    const size_t distance = jumpDistance<Jump>(vm);
    const Oop top = vm.pop();
    if (top == booleanObject(condition)) {
        vm.ip += distance;
    } else if (top != booleanObject(!condition)) [[unlikely]] {
        // The answer comes back to this very jump, which tests it in turn.
        ++vm.sp;
        // The pointer stands on the last distance byte, so going back by the length, 2 for a short
        // jump, makes the jump itself the next instruction. The restored top serves as receiver of
        // the send.
        vm.ip -= bytecodeInfo[codeOf(Jump)].length;
        callOut(vm, sendWellKnown, WellKnown::MustBeBooleanSelector, 0);
    }
}

INSTRUCTION(Jump) { vm.ip += jumpDistance<Bytecode::Jump>(vm); }
INSTRUCTION(LongJump) { vm.ip += jumpDistance<Bytecode::LongJump>(vm); }
INSTRUCTION(LongJumpBack) { vm.ip -= jumpDistance<Bytecode::LongJumpBack>(vm); }

INSTRUCTION(JumpBack) {
    // The jump is completed before polling, so a process that is switched away here resumes at the
    // target.
    vm.ip -= jumpDistance<Bytecode::JumpBack>(vm);
    pollInterrupts(vm);
}

INSTRUCTION(JumpIfTrue) { jumpIf<Bytecode::JumpIfTrue>(vm, true); }
INSTRUCTION(JumpIfFalse) { jumpIf<Bytecode::JumpIfFalse>(vm, false); }
INSTRUCTION(LongJumpIfTrue) { jumpIf<Bytecode::LongJumpIfTrue>(vm, true); }
INSTRUCTION(LongJumpIfFalse) { jumpIf<Bytecode::LongJumpIfFalse>(vm, false); }

// ---- Frame handles, boxes and closures

// Replaces the top `count` slots by a new instance that has them as its fields.
GORVEL_INLINE void wrapSlots(LocalRegisters& vm, WellKnown aClass, uint32_t count) {
    // One word more than the fields, for the header.
    const uint32_t byteSize = (count + 1) * WordSize;
    makeRoomForSmallInstance(vm, byteSize);
    const Oop object = placeSmallInstance(wellKnown(aClass), byteSize);
    // Slots are read only after room was made, because that may move what they refer to. The
    // deepest slot becomes field 0: with count 2, slot 1 goes to field 0 and slot 0 to field 1.
    for (uint32_t i = 0; i < count; ++i) initField(object, i, vm.slot(count - 1 - i));
    vm.replace(count, object);
}

[[gnu::noinline]] inline void makeBigClosure(uint32_t copiedCount) {
    // Allocated while method and copied values are still on the stack, where a collection can find
    // and update them.
    const Oop closure = newInstanceWithFill(wellKnown(WellKnown::ClosureClass), copiedCount, false, 0);
    // Leaves the pointer on the slot of the method, the lowest one. The copied values above it are
    // still intact, so method and values are copied upwards in one go.
    dropItems(copiedCount);
    std::copy_n(&stackItem(0), copiedCount + 1, fieldsOf(closure));
    stackItem(0) = closure;
}

// The byte is the depth of the method slot.
INSTRUCTION(PushFrameHandle) { callOut(vm, pushFrameHandle, vm.nextByte()); }
INSTRUCTION(MakeBox) { wrapSlots(vm, WellKnown::BoxClass, 1); }
// The two slots are the closure's method and one copied value.
INSTRUCTION(MakeClosure1) { wrapSlots(vm, WellKnown::ClosureClass, 2); }
INSTRUCTION(MakeClosure2) { wrapSlots(vm, WellKnown::ClosureClass, 3); }

INSTRUCTION(MakeClosure) {
    const uint32_t copiedCount = vm.nextByte();
    // The size covers header, method and copied values. From BigObjectSize on, the small instance
    // path does not apply.
    if ((copiedCount + 2) * WordSize >= BigObjectSize) [[unlikely]]
        return callOut(vm, makeBigClosure, copiedCount);
    wrapSlots(vm, WellKnown::ClosureClass, copiedCount + 1);
}

// ---- Returns

GORVEL_INLINE void returnFrom(LocalRegisters& vm, size_t methodSlotDepth, Oop result) {
    Oop* const methodSlot = &vm.slot(methodSlotDepth);
    // Read before the frame is left, because the slot then no longer belongs to a live frame.
    const bool hasHandle = (methodSlot[-1] & HasHandleBit) != 0;
    // The argument count is that of the method being left, so it is fetched before leave goes back
    // to the caller.
    vm.leave(methodSlot, vm.methodHeader().argumentCount(), result);
    if (hasHandle) [[unlikely]]
        retireFirstFrameHandle();
}

GORVEL_INLINE void returnReceiver(LocalRegisters& vm, size_t methodSlotDepth) {
    // Below the method slot come the link and the arguments, and then the receiver. It is read
    // before the frame goes.
    returnFrom(vm, methodSlotDepth,
               vm.slot(methodSlotDepth + FrameLinkSlots + vm.methodHeader().argumentCount()));
}

[[gnu::noinline]] inline void returnNonLocal() {
    // The instruction finds the marker on top and the value below it, while unwindToFrame wants
    // them the other way round.
    std::swap(stackItem(0), stackItem(1));
    // If no handle has the marker the stack is unchanged, and the marker becomes the receiver and
    // the value the only argument.
    if (!unwindToFrame()) sendWellKnown(WellKnown::CannotReturnSelector, 1);
}

INSTRUCTION(ReturnNonLocal) { callOut(vm, returnNonLocal); }
INSTRUCTION(ReturnReceiver) { returnReceiver(vm, vm.nextByte()); }
// The method slot is itself the top of the stack, so depth 0 needs no operand.
INSTRUCTION(ReturnReceiverAtLink) { returnReceiver(vm, 0); }
INSTRUCTION(ReturnTrue) { returnFrom(vm, vm.nextByte(), heap.trueObject); }
INSTRUCTION(ReturnFalse) { returnFrom(vm, vm.nextByte(), heap.falseObject); }
INSTRUCTION(ReturnNil) { returnFrom(vm, vm.nextByte(), heap.nilObject); }
INSTRUCTION(ReturnTop) { returnFrom(vm, vm.nextByte(), vm.slot(0)); }
// The result lies directly above the method slot, hence depth 1.
INSTRUCTION(ReturnTopAtLink) { returnFrom(vm, 1, vm.slot(0)); }

// ---- Sends of literal selectors

INSTRUCTION(SendNear0) { send(vm, vm.method[FirstLiteralOperand + k], 0); }
INSTRUCTION(SendNear1) { send(vm, vm.method[FirstLiteralOperand + k], 1); }
INSTRUCTION(SendNear2) { send(vm, vm.method[FirstLiteralOperand + k], 2); }
INSTRUCTION(Send0) { send(vm, vm.method[vm.nextByte()], 0); }
INSTRUCTION(Send1) { send(vm, vm.method[vm.nextByte()], 1); }
INSTRUCTION(Send2) { send(vm, vm.method[vm.nextByte()], 2); }
INSTRUCTION(Send3) { send(vm, vm.method[vm.nextByte()], 3); }
INSTRUCTION(Send4) { send(vm, vm.method[vm.nextByte()], 4); }

INSTRUCTION(Send) {
    // Read separately to keep the byte order: first the literal, then the argument count.
    const Oop selector = vm.method[vm.nextByte()];
    send(vm, selector, vm.nextByte());
}

INSTRUCTION(SendSuper) {
    const Oop selector = vm.method[vm.nextByte()];
    // The second literal is a class, and the lookup starts in its superclass. The receiver's own
    // class is still passed along as receiver class.
    const Oop superclass = fieldOf(vm.method[vm.nextByte()], ClassField::Superclass);
    const uint32_t argumentCount = vm.nextByte();
    sendFrom(vm, selector, argumentCount, classOfObject(vm.slot(argumentCount)), superclass);
}

INSTRUCTION(SendPopped) {
    // Popped before the send, which counts the receiver's depth from the last argument.
    const Oop selector = vm.pop();
    send(vm, selector, vm.nextByte());
}

INSTRUCTION(Unknown) {
    // The fatal error prints the active stack, which is found through the registers.
    vm.store();
    fatalError("Unknown bytecode");
}

// ---- Arithmetic

template <auto MakeObject, class Number>
[[gnu::noinline]] void replaceOperandsBy(Number number) {
    // The number is passed by value, so a collection during this allocation cannot invalidate it.
    // The operands are dropped only afterwards.
    const Oop result = MakeObject(number);
    dropItems(1);
    stackItem(0) = result;
}

template <class Operation>
GORVEL_INLINE bool tryOnIntegers(LocalRegisters& vm) {
    if (!areSmallIntegers(vm.slot(1), vm.slot(0))) [[unlikely]]
        return false;
    const Oop result = Operation::onIntegers(vm.slot(1), vm.slot(0));
    // A tagged integer has its lowest bit set, so 0 cannot be a result and marks that there is
    // none. The operands are still in place for the send.
    if (result == 0) [[unlikely]]
        return false;
    vm.replace(2, result);
    return true;
}

template <class Operation>
GORVEL_INLINE bool tryOnNumbers(LocalRegisters& vm) {
    // Two small integers are not tried as floats when the integer operation gives no result. The
    // send deals with them.
    if (areSmallIntegers(vm.slot(1), vm.slot(0))) [[likely]]
        return tryOnIntegers<Operation>(vm);
    if (!isNumber(vm.slot(1)) || !isNumber(vm.slot(0))) [[unlikely]]
        return false;
    const double argument = doubleOfNumber(vm.slot(0));
    if (!takesFloatArgument<Operation>(argument)) [[unlikely]]
        return false;
    const double result = Operation::onFloats(doubleOfNumber(vm.slot(1)), argument);
    // Both operands are already plain doubles here. With room the result is placed directly,
    // otherwise it is allocated through a callOut.
    if (hasRoomFor(roomForSmallInstance(FloatByteSize))) [[likely]]
        vm.replace(2, placeFloat(result));
    else
        callOut(vm, replaceOperandsBy<newFloatObject, double>, result);
    return true;
}

// A comparison that is followed by the short jump-if-false carries that jump out itself.
GORVEL_INLINE bool concludeComparison(LocalRegisters& vm, bool holds) {
    // The pointer is on the last byte consumed, so ip[1] is the next instruction. Without a jump
    // there, the comparison must leave a real boolean.
    if (vm.ip[1] != codeOf(Bytecode::JumpIfFalse)) [[unlikely]] {
        vm.replace(2, booleanObject(holds));
        return true;
    }
    vm.sp -= 2;
    vm.ip += 2;
    // The pointer is now on the distance byte, from which the jump itself would count. If the
    // comparison started at p and the distance is 5, a false answer leads to p + 7 and a true one
    // to p + 2.
    if (!holds) vm.ip += *vm.ip;
    return true;
}

template <class Comparison>
GORVEL_INLINE bool tryComparison(LocalRegisters& vm) {
    // The tagged words are compared as they are, because equal tag bits do not change their order.
    if (areSmallIntegers(vm.slot(1), vm.slot(0))) [[likely]]
        return concludeComparison(vm, Comparison::holds(signedWord(vm.slot(1)), signedWord(vm.slot(0))));
    return isNumber(vm.slot(1)) && isNumber(vm.slot(0)) &&
           concludeComparison(vm, Comparison::holds(doubleOfNumber(vm.slot(1)), doubleOfNumber(vm.slot(0))));
}

GORVEL_INLINE bool concludeWithWord(LocalRegisters& vm, uint32_t word) {
    // A larger word does not fit a small integer and needs an object, which may collect. Only the
    // word is passed on, not a reference.
    if (word <= MaxSmallInteger) [[likely]]
        vm.replace(2, tagInteger(static_cast<int32_t>(word)));
    else
        callOut(vm, replaceOperandsBy<unsigned32ToOop, uint32_t>, word);
    return true;
}

template <class Operation>
GORVEL_INLINE bool tryOnBits(LocalRegisters& vm) {
    // Both operands are tested before either is unpacked, and a failure leaves them on the stack
    // for the send.
    if (!isUnsigned32(vm.slot(1)) || !isUnsigned32(vm.slot(0))) [[unlikely]]
        return false;
    return concludeWithWord(vm, Operation{}(wordOfUnsigned32(vm.slot(1)), wordOfUnsigned32(vm.slot(0))));
}

SPECIAL(Add) { return tryOnNumbers<Addition>(vm); }
SPECIAL(Subtract) { return tryOnNumbers<Subtraction>(vm); }
SPECIAL(Multiply) { return tryOnNumbers<Multiplication>(vm); }
SPECIAL(Divide) { return tryOnNumbers<Division>(vm); }
SPECIAL(Modulo) { return tryOnIntegers<FlooredModulo>(vm); }
SPECIAL(FloorDivide) { return tryOnIntegers<FlooredQuotient>(vm); }
SPECIAL(Less) { return tryComparison<Less>(vm); }
SPECIAL(Greater) { return tryComparison<Greater>(vm); }
SPECIAL(LessOrEqual) { return tryComparison<Not<Greater>>(vm); }
SPECIAL(GreaterOrEqual) { return tryComparison<Not<Less>>(vm); }
SPECIAL(Equal) { return tryComparison<Equal>(vm); }
SPECIAL(NotEqual) { return tryComparison<Not<Equal>>(vm); }
// Compares the two references alone, so it applies to any operands and is not sent.
SPECIAL(Identical) { return concludeComparison(vm, vm.slot(1) == vm.slot(0)); }
SPECIAL(BitAnd) { return tryOnBits<std::bit_and<>>(vm); }
SPECIAL(BitOr) { return tryOnBits<std::bit_or<>>(vm); }

SPECIAL(BitShift) {
    if (!isUnsigned32(vm.slot(1)) || !isSmallInteger(vm.slot(0))) [[unlikely]]
        return false;
    const uint32_t word = wordOfUnsigned32(vm.slot(1));
    const int32_t count = untagInteger(vm.slot(0));
    // The shift is computed only if it can be done exactly. Other shifts are left to the send.
    return canShiftExactly(word, count) && concludeWithWord(vm, shiftBits(word, count));
}

// ---- Indexed access

// The cached indexed part of the receiver, if it has that index. Null otherwise.
GORVEL_INLINE const IndexedPart* cachedPart(Access access, Oop receiver, Oop index) {
    // A reference to the entry and not a copy, so that it shows the new contents after a refill,
    // which writes to the same entry.
    const IndexedPart& part = indexedCacheEntry(access, receiver);
    if (!isSmallInteger(index)) [[unlikely]]
        return nullptr;
    if (part.object != receiver) [[unlikely]] {
        if (!refillIndexedCache(access, receiver)) return nullptr;
    }
    // Index 0 is refused too, as 0 - 1 wraps to the largest unsigned number.
    if (!part.hasIndex(untagInteger(index))) [[unlikely]]
        return nullptr;
    return &part;
}

SPECIAL(At) {
    const Oop index = vm.slot(0);
    const IndexedPart* part = cachedPart(Access::Read, vm.slot(1), index);
    if (part == nullptr) return false;
    if (part->kind == ElementKind::Reference) [[likely]]
        vm.replace(2, part->word(untagInteger(index)));
    else if (part->kind == ElementKind::Word)
        concludeWithWord(vm, part->word(untagInteger(index)));
    else
        vm.replace(2, byteElement(*part, untagInteger(index)));
    return true;
}

SPECIAL(AtPut) {
    const Oop index = vm.slot(1);
    const Oop value = vm.slot(0);
    const IndexedPart* part = cachedPart(Access::Write, vm.slot(2), index);
    // A refused value has not been written, so the ordinary send starts from an unchanged object
    // and stack.
    if (part == nullptr || !writeElement(*part, untagInteger(index), value)) return false;
    // Receiver, index and value make way for the value, which is the answer.
    vm.replace(3, value);
    return true;
}

// ---- Classes, closures and points

GORVEL_INLINE bool tryEvaluate(LocalRegisters& vm, uint32_t argumentCount) {
    const Oop closure = vm.slot(argumentCount);
    if (!isInstanceOf(closure, WellKnown::ClosureClass)) [[unlikely]]
        return false;
    const Oop method = fieldOf(closure, ClosureField::Method);
    // A closure that expects another number of arguments is sent the message instead.
    if (MethodHeaderWord{method}.argumentCount() != argumentCount) [[unlikely]]
        return false;
    // Closure and arguments stay where they are and become the receiver and arguments of the new
    // frame.
    activate(vm, method);
    return true;
}

GORVEL_INLINE bool tryCoordinate(LocalRegisters& vm, PointField coordinate) {
    if (!isInstanceOf(vm.slot(0), WellKnown::PointClass)) return false;
    // The answer overwrites the receiver's slot in the running chunk, so no store check is needed.
    vm.slot(0) = fieldOf(vm.slot(0), coordinate);
    return true;
}

SPECIAL(Value0) { return tryEvaluate(vm, 0); }
SPECIAL(Value1) { return tryEvaluate(vm, 1); }
SPECIAL(PointX) { return tryCoordinate(vm, PointField::X); }
SPECIAL(PointY) { return tryCoordinate(vm, PointField::Y); }

SPECIAL(MakePoint) {
    // Only the receiver is tested. The argument may be anything, and becomes the second field.
    if (!isNumber(vm.slot(1))) return false;
    wrapSlots(vm, WellKnown::PointClass, 2);
    return true;
}

SPECIAL(ClassOf) {
    vm.slot(0) = classOfObject(vm.slot(0));
    return true;
}

#undef INSTRUCTION
#undef SPECIAL

}  // namespace gorvel::core
