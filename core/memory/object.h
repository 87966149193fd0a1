// The format of objects: header words, fields and class format words. Image files and segments hold the same
// bits, so none of this can change.
//
//     [size word] [class word] base header | field 0 | field 1 | ...
//                              ^ the object's address
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "gorvel/oop.h"

namespace gorvel::core {

// A position in the heap, in bytes. It is 32 bits wide in every build: an offset from heapBase.
using Address = uint32_t;

constexpr uint32_t WordSize = 4;
// Where the heap begins. Not 0, which stands for no object.
constexpr Address memoryStart = 0x10000;

// Whether this build's own pointers are as narrow as a heap word. A reference is 32 bits in every build; what
// the compiler can keep in registers, and which integer type a pointer shares, depend on this.
constexpr bool HasWordSizedPointers = sizeof(void*) == WordSize;

// Where Address 0 would lie. In a 32-bit build it is kept as a pointer, whose type no word of the heap
// shares: as a uintptr_t it would be a 32-bit integer like every word, so that each store of one could change
// it as far as the compiler knows, and the interpreter would read it again after each.
using HeapBase = std::conditional_t<HasWordSizedPointers, std::byte*, uintptr_t>;
inline HeapBase heapBase{};

inline uintptr_t heapBaseAddress() { return reinterpret_cast<uintptr_t>(heapBase); }

template <class T = uint32_t>
T* pointerTo(Address address) {
    return reinterpret_cast<T*>(heapBaseAddress() + address);
}

inline Address addressOf(const void* pointer) {
    return static_cast<Address>(reinterpret_cast<uintptr_t>(pointer) - heapBaseAddress());
}

inline uint32_t& wordAt(Address address) { return *pointerTo(address); }

// ---- Headers

// The low two bits of every header word, so that the first word of a chunk tells how many it has.
enum HeaderType : uint32_t {
    HeaderTypeBig = 0,    // size word, class word, base header
    HeaderTypeClass = 1,  // class word, base header
    HeaderTypeFree = 2,   // no object: the word is the size of a free chunk
    HeaderTypeShort = 3,  // base header alone, with a compact class index
};

constexpr uint32_t HeaderTypeBits = 0x3;
constexpr uint32_t SizeBits = 0xFC;  // in bytes, base header included; 0 when a size word holds it
constexpr uint32_t FormatShift = 8;
constexpr uint32_t FormatBits = 0xFU << FormatShift;
constexpr uint32_t CompactClassShift = 12;
constexpr uint32_t MaxCompactIndex = 31;
constexpr uint32_t CompactClassBits = MaxCompactIndex << CompactClassShift;
constexpr uint32_t HashShift = 17;
constexpr uint32_t HashBits = 0xFFFU << HashShift;
constexpr uint32_t RootBit = 1U << 30;  // the object is in the remembered set
constexpr uint32_t MarkBit = 1U << 31;

// Objects of this many bytes or more need a size word.
constexpr uint32_t BigObjectSize = 256;

enum class Format : uint32_t {
    Empty = 0,
    Fixed = 1,
    Indexed = 2,
    FixedAndIndexed = 3,
    Weak = 4,  // fixed fields, then indexed weak references
    Words = 6,
    Bytes = 8,       // 8 to 15: the low two bits count the unused bytes of the last word
    OtherBytes = 12  // 12 to 15: bytes that are not handed out as raw data
};

constexpr uint32_t UnusedBytesBits = 0x3;

constexpr HeaderType headerTypeOf(uint32_t word) { return static_cast<HeaderType>(word & HeaderTypeBits); }
constexpr bool isFreeWord(uint32_t word) { return headerTypeOf(word) == HeaderTypeFree; }
constexpr uint32_t sizeOfFreeWord(uint32_t word) { return word & ~HeaderTypeBits; }
constexpr Format formatOfHeader(uint32_t header) {
    return static_cast<Format>((header & FormatBits) >> FormatShift);
}
constexpr uint32_t compactIndexOfHeader(uint32_t header) {
    return (header & CompactClassBits) >> CompactClassShift;
}

constexpr bool isPointerFormat(Format format) { return format <= Format::Weak; }
constexpr bool isIndexableFormat(Format format) { return format > Format::Fixed; }
constexpr bool isByteFormat(Format format) { return format >= Format::Bytes; }
// The format with the count of unused bytes left out.
constexpr Format baseFormat(Format format) {
    return isByteFormat(format) ? static_cast<Format>(static_cast<uint32_t>(format) & ~UnusedBytesBits)
                                : format;
}

// The type that goes with the other bits of a base header.
constexpr HeaderType impliedHeaderType(uint32_t header) {
    if ((header & SizeBits) == 0) return HeaderTypeBig;
    return (header & CompactClassBits) != 0 ? HeaderTypeShort : HeaderTypeClass;
}

// The bytes that precede the base header in a chunk that has this word among its header words.
constexpr uint32_t extraBytesOfHeader(uint32_t word) {
    const HeaderType type = headerTypeOf(word);
    return type == HeaderTypeBig ? 2 * WordSize : type == HeaderTypeClass ? WordSize : 0;
}

// From here on, `object` is never a SmallInteger, while `oop` may be one.

inline uint32_t& headerOf(Oop object) { return wordAt(object); }
inline uint32_t& classWordOf(Oop object) { return pointerTo(object)[-1]; }
inline uint32_t& sizeWordOf(Oop object) { return pointerTo(object)[-2]; }

inline Format formatOf(Oop object) { return formatOfHeader(headerOf(object)); }
inline uint32_t identityHashOf(Oop object) { return (headerOf(object) & HashBits) >> HashShift; }
inline uint32_t extraHeaderBytes(Oop object) { return extraBytesOfHeader(headerOf(object)); }

inline bool hasClassWord(Oop object) { return headerTypeOf(headerOf(object)) != HeaderTypeShort; }
inline Oop classInClassWord(Oop object) { return classWordOf(object) & ~HeaderTypeBits; }

// The size of the base header and the fields. The collector passes the header, which it may keep elsewhere.
inline uint32_t chunkByteSize(Oop object, uint32_t header) {
    const uint32_t size = header & SizeBits;
    return size != 0 ? size : sizeWordOf(object) & ~HeaderTypeBits;
}
inline uint32_t chunkByteSize(Oop object) { return chunkByteSize(object, headerOf(object)); }

inline uint32_t pointerSlotCount(Oop object) { return chunkByteSize(object) / WordSize - 1; }

inline uint32_t bodyByteSize(Oop object) {
    const Format format = formatOf(object);
    const uint32_t unused = isByteFormat(format) ? static_cast<uint32_t>(format) & UnusedBytesBits : 0;
    return chunkByteSize(object) - WordSize - unused;
}

inline uint32_t slotOrByteCount(Oop object) {
    return isByteFormat(formatOf(object)) ? bodyByteSize(object) : pointerSlotCount(object);
}

inline bool isPointers(Oop oop) { return !isSmallInteger(oop) && isPointerFormat(formatOf(oop)); }
inline bool isIndexable(Oop oop) { return !isSmallInteger(oop) && isIndexableFormat(formatOf(oop)); }
inline bool isBytes(Oop oop) { return !isSmallInteger(oop) && isByteFormat(formatOf(oop)); }
inline bool isWords(Oop oop) { return !isSmallInteger(oop) && formatOf(oop) == Format::Words; }
inline bool isWordsOrBytes(Oop oop) {
    return isWords(oop) || (isBytes(oop) && formatOf(oop) < Format::OtherBytes);
}

// ---- Fields

inline Oop* fieldsOf(Oop object) { return pointerTo(object) + 1; }
inline Oop fieldOf(Oop object, FieldIndex auto index) { return fieldsOf(object)[static_cast<size_t>(index)]; }

// A store without the write barrier: for SmallIntegers, and into objects that were just allocated.
inline void initField(Oop object, FieldIndex auto index, Oop value) {
    fieldsOf(object)[static_cast<size_t>(index)] = value;
}

inline std::span<uint32_t> wordsOf(Oop object) { return {fieldsOf(object), pointerSlotCount(object)}; }
inline std::span<uint8_t> bytesOf(Oop object) {
    return {pointerTo<uint8_t>(object + WordSize), bodyByteSize(object)};
}
inline std::string_view textOf(Oop object) {
    return {pointerTo<char>(object + WordSize), bodyByteSize(object)};
}

// ---- Classes

enum class ClassField { Superclass, MethodDictionary, Format, ThisClass = 5, Name };

// A class's format field without its tag: the header of an instance that has no indexed part.
// Its size bits hold the low byte of that size, and bits 17 and 18 the rest.
class ClassFormatWord {
public:
    explicit ClassFormatWord(Oop aClass) : word_(fieldOf(aClass, ClassField::Format) & ~HeaderTypeBits) {}

    Format format() const { return formatOfHeader(word_); }
    uint32_t compactIndex() const { return compactIndexOfHeader(word_); }
    uint32_t fixedByteSize() const { return (word_ & SizeBits) + (word_ >> HighSizeShift & HighSizeBits); }
    uint32_t fixedFieldCount() const { return fixedByteSize() / WordSize - 1; }
    // The bits that every instance's header starts from.
    uint32_t headerTemplate() const { return word_ & (FormatBits | CompactClassBits); }

private:
    static constexpr uint32_t HighSizeShift = 9;
    static constexpr uint32_t HighSizeBits = 0x300;

    uint32_t word_;
};

// Whether ClassFormatWord finds a format word to read.
inline bool hasFormatWord(Oop oop) {
    return isPointers(oop) && pointerSlotCount(oop) > static_cast<uint32_t>(ClassField::Format) &&
           isSmallInteger(fieldOf(oop, ClassField::Format));
}

// ---- Stack chunks

enum class StackChunkField { StackPointer, Growth, TrimSlack, FirstSlot };

constexpr uint32_t StackChunkFixedFields = static_cast<uint32_t>(StackChunkField::FirstSlot);
constexpr uint32_t StackChunkCompactIndex = 4;

constexpr bool isStackChunkHeader(uint32_t header) {
    return (header & (FormatBits | CompactClassBits)) ==
           (static_cast<uint32_t>(Format::FixedAndIndexed) << FormatShift | StackChunkCompactIndex
                                                                                << CompactClassShift);
}

inline bool isStackChunk(Oop oop) { return !isSmallInteger(oop) && isStackChunkHeader(headerOf(oop)); }

// The fixed fields and used slots of a stack chunk that has `fieldCount` fields. What lies above them is
// never read. The image can store anything as a stack pointer: what is no count stands for 0.
inline uint32_t liveFieldsOfStackChunk(Oop chunk, uint32_t fieldCount) {
    if (fieldCount <= StackChunkFixedFields) return fieldCount;
    const Oop used = fieldOf(chunk, StackChunkField::StackPointer);
    if (!isSmallInteger(used) || untagInteger(used) < 0) return StackChunkFixedFields;
    const uint32_t live = StackChunkFixedFields + static_cast<uint32_t>(untagInteger(used));
    return live < fieldCount ? live : fieldCount;
}

// The fields that hold references, weak ones included.
inline uint32_t referenceFieldCount(Oop object, uint32_t header) {
    if (!isPointerFormat(formatOfHeader(header))) return 0;
    const uint32_t count = chunkByteSize(object, header) / WordSize - 1;
    return isStackChunkHeader(header) ? liveFieldsOfStackChunk(object, count) : count;
}
inline uint32_t referenceFieldCount(Oop object) { return referenceFieldCount(object, headerOf(object)); }

inline std::span<Oop> referencesOf(Oop object) { return {fieldsOf(object), referenceFieldCount(object)}; }

// Whether this is a pointer object with at least that many fields.
inline bool hasFields(Oop oop, FieldIndex auto count) {
    return isPointers(oop) && referenceFieldCount(oop) >= static_cast<uint32_t>(count);
}

}  // namespace gorvel::core
