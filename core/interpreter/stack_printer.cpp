/*
 * Prints a process with one line for each activation, from the top frame down to where a caller's
 * method reads as nil. The top frame comes from the fields saved in the process, and each caller
 * is worked out from the link slots and the receiver position of the frame above it. Heap words
 * pass through checking helpers that give nil, 0 or an empty string for what does not look like an
 * object, so a damaged stack gives odd lines and the walk goes on.
 */
#include "core/interpreter/stack_printer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "core/host.h"
#include "core/image/image_file.h"
#include "core/interpreter/registers.h"
#include "core/interpreter/stack_depth.h"
#include "core/memory/collector.h"

namespace gorvel::core {
namespace {

constexpr uint32_t MaxFrames = 10000;
constexpr size_t MaxStringLength = 100;
// This limit and the next end a walk through damaged classes that form a cycle.
constexpr int ClassNameDepth = 5;
constexpr int MaxSuperclasses = 1000;
// A metaclass is told from a class by having no name field.
constexpr auto MetaclassFieldCount = static_cast<uint32_t>(ClassField::Name);

// ---- Reading what may be garbage. Whatever is not there reads as nil.

bool isObject(Oop oop) {
    // Alignment and range come first, because the header can be read only once the address is
    // known to lie in the heap.
    if (oop % WordSize != 0 || oop < memoryStart || oop >= heap.endOfMemory) return false;
    const uint32_t header = headerOf(oop);
    if (headerTypeOf(header) == HeaderTypeFree || oop - extraHeaderBytes(oop) < memoryStart) return false;
    // The size bits are 0 exactly when the object is big, since its size then lies in a word of
    // its own.
    if (((header & SizeBits) == 0) != (headerTypeOf(header) == HeaderTypeBig)) return false;
    // A short header comes without a class word, so the class must be given by a compact index.
    if (headerTypeOf(header) == HeaderTypeShort && compactIndexOfHeader(header) == 0) return false;
    if (compactIndexOfHeader(header) > compactClasses().size()) return false;
    // Comparing with the space that is left avoids adding a garbage size to the address, which
    // could wrap.
    return chunkByteSize(oop) >= WordSize && chunkByteSize(oop) <= heap.endOfMemory - oop;
}

uint32_t fieldCountOf(Oop oop) { return isObject(oop) ? referenceFieldCount(oop) : 0; }

Oop readField(Oop oop, FieldIndex auto index) {
    return static_cast<uint32_t>(index) < fieldCountOf(oop) ? fieldOf(oop, index) : heap.nilObject;
}

Oop readClass(Oop oop) { return isSmallInteger(oop) || isObject(oop) ? classOfObject(oop) : heap.nilObject; }
bool isByteObject(Oop oop) { return isObject(oop) && isBytes(oop); }
bool isMethod(Oop oop) {
    return readClass(oop) == wellKnown(WellKnown::MethodClass) && fieldCountOf(oop) > 0;
}

// An unknown depth reads as 0, which makes topFrameOf start its downward search at the very top.
int32_t depthAt(Oop method, int32_t pc) {
    const Oop bytecodes = readField(method, MethodField::Bytecodes);
    return isByteObject(bytecodes) ? stackDepthAtPc(bytesOf(bytecodes), pc).value_or(0) : 0;
}

// ---- Objects

std::string printByteString(Oop oop) {
    return isByteObject(oop) ? std::string{textOf(oop).substr(0, MaxStringLength)} : "";
}

// A metaclass has no name of its own and is named after its class, as in "Point class". One that
// gives itself as its class ends in "bad class" after five steps.
std::string printClassName(Oop aClass, int depth = ClassNameDepth) {
    if (depth < 1) return "bad class";
    if (fieldCountOf(aClass) != MetaclassFieldCount)
        return printByteString(readField(aClass, ClassField::Name));
    return printClassName(readField(aClass, ClassField::ThisClass), depth - 1) + " class";
}

std::string printOop(Oop oop) {
    if (isSmallInteger(oop)) return "=" + std::to_string(untagInteger(oop));
    if (fieldCountOf(readClass(oop)) == MetaclassFieldCount) return "class " + printClassName(oop);
    if (oop == heap.nilObject) return "nil";
    if (oop == heap.falseObject) return "false";
    if (oop == heap.trueObject) return "true";
    const std::string text = "a " + printClassName(readClass(oop));
    return isByteObject(oop) ? text + " '" + printByteString(oop) + "'" : text;
}

// ---- Frames

struct Implementor {
    Oop aClass = 0;
    Oop selector = 0;
};

// The selector of method i lies in the dictionary's field FirstSelector + i. Methods are compared
// by identity, and both results are 0 when no class on the superclass chain holds the method.
Implementor findImplementor(Oop aClass, Oop method) {
    constexpr auto FirstSelector = static_cast<uint32_t>(MethodDictionaryField::FirstSelector);
    for (int steps = 0; steps < MaxSuperclasses && aClass != heap.nilObject; ++steps) {
        const Oop dictionary = readField(aClass, ClassField::MethodDictionary);
        const Oop methods = readField(dictionary, MethodDictionaryField::Methods);
        for (uint32_t i = 0; i < fieldCountOf(methods); ++i)
            if (fieldOf(methods, i) == method) return {aClass, readField(dictionary, FirstSelector + i)};
        aClass = readField(aClass, ClassField::Superclass);
    }
    return {};
}

// Slots are named by their numbers, which may be out of range when the stack is corrupt.
struct Frame {
    Oop chunk;
    Oop method;
    int32_t pc;
    int32_t top;
    // The slot that holds the caller's method, with the caller's saved pc just below it.
    int32_t methodSlot;

    // Slot 1 is the first field after the chunk's fixed ones.
    Oop slot(int32_t number) const {
        return number >= 1 ? readField(chunk, StackChunkFixedFields - 1 + number) : heap.nilObject;
    }
    int32_t argumentCount() const {
        return isMethod(method) ? static_cast<int32_t>(MethodHeaderWord{method}.argumentCount()) : 0;
    }
    // Upwards from the receiver lie the arguments and then the link, which ends at the method
    // slot. If a link takes 2 slots, a method slot of 10 and 3 arguments put the last argument in
    // 8 and the receiver in 5.
    int32_t lastArgumentSlot() const { return methodSlot - static_cast<int32_t>(FrameLinkSlots); }
    int32_t receiverSlot() const { return lastArgumentSlot() - argumentCount(); }
};

// The bottom frame gets the method slot that puts its receiver in slot 1. With 2 link slots and 1
// argument, receiverSlot() is -3 for method slot 0, so the method slot becomes 4.
Frame topFrameOf(Oop process) {
    const Oop chunk = readField(process, ProcessField::StackChunk);
    // The maximum keeps the unsigned subtraction from wrapping when the chunk cannot be read; the
    // top is then 0.
    const auto top =
        static_cast<int32_t>(std::max(fieldCountOf(chunk), StackChunkFixedFields) - StackChunkFixedFields);
    const int32_t pc = untagInteger(readField(process, ProcessField::SavedPc));
    Frame frame{chunk, readField(process, ProcessField::Method), pc, top, 0};

    // The arguments of a primitive that is under way lie above the depth that the bytecodes account for.
    frame.methodSlot = std::clamp(top - depthAt(frame.method, pc), 0, top);
    while (frame.methodSlot > 0 && !isMethod(frame.slot(frame.methodSlot))) --frame.methodSlot;
    // The bottom frame has no caller's method to be found by, but its receiver is in slot 1.
    if (frame.methodSlot == 0) frame.methodSlot = std::min(1 - frame.receiverSlot(), top);
    return frame;
}

// The link is the frame's method slot, or where a broken one was found again. Either way the caller's
// operands end below the frame's receiver, and the depth at the caller's pc counts the result of the send,
// which will lie where the receiver does.
Frame callerOf(const Frame& frame, int32_t linkSlot) {
    // With the receiver in slot 12 and a depth of 3 at the caller's pc, the caller's top is 11 and
    // its method slot 9.
    const Oop method = frame.slot(linkSlot);
    const auto pc = static_cast<int32_t>(offsetOfSavedPc(frame.slot(linkSlot - 1)) - PcBias);
    return {frame.chunk, method, pc, frame.receiverSlot() - 1, frame.receiverSlot() - depthAt(method, pc)};
}

// 0 when nothing below the frame's top looks like a frame link.
int32_t searchForMethodSlot(const Frame& frame) {
    // A link is recognised by its shape, a method directly above a SmallInteger.
    int32_t number = std::max(frame.top, 0);
    while (number > 0 && !(isMethod(frame.slot(number)) && isSmallInteger(frame.slot(number - 1)))) --number;
    return number;
}

// A block shows as "[] 12", and an inherited method as "Circle(Shape)>>area 12". The receiver of a
// block's activation is its closure, so the closure's method must match too: other methods can
// also run with a closure as receiver.
std::string describeActivation(const Frame& frame) {
    const Oop receiver = frame.slot(frame.receiverSlot());
    const Oop receiverClass = readClass(receiver);
    const std::string pc = std::to_string(frame.pc);
    if (receiverClass == wellKnown(WellKnown::ClosureClass) &&
        readField(receiver, ClosureField::Method) == frame.method)
        return "[] " + pc;

    std::string text = printClassName(receiverClass);
    const auto [implementor, selector] = findImplementor(receiverClass, frame.method);
    if (implementor == 0) return text + ">> a " + printClassName(readClass(frame.method)) + " " + pc;
    if (implementor != receiverClass) text += "(" + printClassName(implementor) + ")";
    text += ">>" + printByteString(selector) + " " + pc;
    // The last argument is then the message that was not understood, and its selector tells what
    // was sent.
    if (selector == wellKnown(WellKnown::NotUnderstoodSelector))
        text +=
            " " + printByteString(readField(frame.slot(frame.lastArgumentSlot()), MessageField::Selector));
    return text;
}

}  // namespace

void printProcessStack(Oop process, uint32_t frameLimit) {
    Frame frame = topFrameOf(process);
    std::array<char, 32> title{};
    std::snprintf(title.data(), title.size(), "Stack %X\n", frame.chunk);
    host::ioPrint(title.data());
    for (int32_t number = frame.top; number > frame.methodSlot; --number)
        host::ioPrint("\t" + printOop(frame.slot(number)) + "\n");

    for (uint32_t count = 1; frame.method != heap.nilObject; ++count) {
        if (count > frameLimit) return host::ioPrint("\t...\n");
        std::string line = std::to_string(frame.methodSlot) + "\t" + describeActivation(frame);
        int32_t linkSlot = frame.methodSlot;
        // Nil marks the bottom frame. Any other value that is not a method is a broken link, and
        // the walk goes on from the nearest pair below the top that looks like one; if there is
        // none, slot 0 reads as nil and the loop ends.
        if (const Oop caller = frame.slot(linkSlot); caller != heap.nilObject && !isMethod(caller)) {
            linkSlot = searchForMethodSlot(frame);
            line += " BAD FP should be " + std::to_string(linkSlot);
        }
        host::ioPrint(line + "\n");
        frame = callerOf(frame, linkSlot);
    }
}

void printActiveStack() {
    if (!isImageLoaded() || isHeapBeingRearranged()) return;
    // The printer reads the process and its chunk and not the registers, so these must be written
    // out first.
    saveActiveRegisters();
    printProcessStack(registers.activeProcess, MaxFrames);
}

}  // namespace gorvel::core
