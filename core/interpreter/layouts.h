// The objects that execution works on: methods, frames, closures and processes. Image code builds and reads
// them too, so none of this can change.
#pragma once

#include <cstdint>

#include "core/memory/heap.h"

namespace gorvel::core {

enum class MethodField { Header, Bytecodes, Unused, FirstLiteral };
enum class ClosureField { Method, FirstCopiedValue };
enum class BoxField { Value };
enum class FrameHandleField { Process, Position, Method, Next, HomeMarker, Count };
enum class MessageField { Selector, Arguments, LookupClass, Count };
enum class MethodDictionaryField { Tally, Methods, FirstSelector };
enum class AssociationField { Key, Value };
enum class CharacterField { Code };

enum class SchedulerField { ProcessLists, ActiveProcess };
enum class ListField { First, Last, Count };
enum class SemaphoreField { First, Last, ExcessSignals };
enum class ProcessField {
    NextLink,
    StackChunk,
    SavedPc,  // the index, from 1, of the next bytecode
    Method,
    FirstFrameHandle,
    Priority,
    List,
    ClearedOnActivation,
    Count
};

constexpr uint32_t PrimitiveCount = 700;
constexpr uint32_t NamedPrimitiveIndex = 117;

class MethodHeaderWord {
public:
    explicit MethodHeaderWord(Oop method) : word_(fieldOf(method, MethodField::Header)) {}
    explicit MethodHeaderWord(const Oop* fields) : word_(fields[static_cast<size_t>(MethodField::Header)]) {}

    // The stack room that an activation needs above its arguments, its frame link included.
    uint32_t frameBytes() const { return word_ & FrameBytesMask; }
    uint32_t argumentCount() const { return word_ >> ArgumentCountShift & ArgumentCountMask; }
    uint32_t rawPrimitiveIndex() const { return word_ >> PrimitiveIndexShift; }
    uint32_t primitiveIndex() const { return rawPrimitiveIndex() < PrimitiveCount ? rawPrimitiveIndex() : 0; }

private:
    static constexpr uint32_t FrameBytesMask = 0x3FC;
    static constexpr int ArgumentCountShift = 10;
    static constexpr uint32_t ArgumentCountMask = 0xF;
    static constexpr int PrimitiveIndexShift = 21;

    uint32_t word_;
};

inline Oop bytecodesOf(Oop method) { return fieldOf(method, MethodField::Bytecodes); }

// Whether a primitive may take this for a method. Its bytecodes are trusted all the same.
inline bool isMethodShaped(Oop oop) {
    return hasFields(oop, MethodField::Unused) && isSmallInteger(fieldOf(oop, MethodField::Header)) &&
           isBytes(bytecodesOf(oop));
}

// A frame, from the bottom up:
//
//     receiver | arguments | saved pc word | method slot | temporaries and operands
//                           \_______ frame link ________/
//
// The link leads back to the caller. The method slot holds the caller's method, and the saved pc word the
// distance from that method's bytecode array to the last byte of the send.
constexpr uint32_t FrameLinkSlots = 2;
constexpr uint32_t SavedPcShift = 14;
// Set in the saved pc word of a frame that has a FrameHandle.
constexpr uint32_t HasHandleBit = 2;
// Set by the image in the position of a FrameHandle whose frame has an unwind handler.
constexpr uint32_t ProtectedFrameBit = 2;

constexpr Oop savedPcWord(uint32_t offset) { return offset << SavedPcShift | 1; }
constexpr uint32_t offsetOfSavedPc(Oop word) { return word >> SavedPcShift; }

// The index of the next bytecode is this much less than the offset of the last one consumed.
constexpr uint32_t PcBias = 2;

// Slots count from 1, so slot 0 is the chunk's last fixed field.
constexpr Address slotAddress(Oop chunk, uint32_t slot) {
    return chunk + (StackChunkFixedFields + slot) * WordSize;
}
constexpr uint32_t slotNumber(Oop chunk, Address slot) {
    return (slot - chunk) / WordSize - StackChunkFixedFields;
}

inline Oop scheduler() {
    return fieldOf(wellKnown(WellKnown::SchedulerAssociation), AssociationField::Value);
}

}  // namespace gorvel::core
