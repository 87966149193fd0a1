// Checked access to the image's objects.
//
// Every accessor checks what it reads. One that meets the wrong kind of object fails the primitive and
// answers 0, nil or an empty span, so a primitive reads all that it needs and asks failed() once, before it
// acts.
//
// Values, Fields and spans are good until the next allocation (see allocation.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "gorvel/oop.h"

namespace gorvel {

// The table that setInterpreter was given.
inline const OperationsTable* vm = nullptr;

inline void fail() { vm->markPrimFailed(); }
inline bool failed() { return vm->primFailed() != 0; }

// Fails the primitive unless the condition holds, and answers the condition.
inline bool require(bool condition) {
    if (!condition) [[unlikely]]
        fail();
    return condition;
}

class Fields;

class Value {
public:
    constexpr explicit Value(Oop oop) : oop_(oop) {}

    static Value nil() { return Value{vm->nilRef()}; }
    static Value fromBoolean(bool flag) { return Value{flag ? vm->trueRef() : vm->falseRef()}; }
    static Value fromSmallInteger(int64_t value) {
        return Value{tagInteger(require(fitsSmallInteger(value)) ? static_cast<int32_t>(value) : 0)};
    }

    constexpr Oop oop() const { return oop_; }
    constexpr bool operator==(const Value&) const = default;

    // Tests, which never fail.
    bool isNil() const { return oop_ == vm->nilRef(); }
    bool isSmallInteger() const { return gorvel::isSmallInteger(oop_); }
    bool isFloat() const { return vm->isFloatInstance(oop_) != 0; }
    bool isBytes() const { return vm->hasByteFormat(oop_) != 0; }
    bool isWords() const { return vm->hasWordFormat(oop_) != 0; }
    bool isWordsOrBytes() const { return vm->hasWordOrByteFormat(oop_) != 0; }
    bool isPointers() const { return vm->hasPointerFormat(oop_) != 0; }
    bool isInstanceOf(Oop aClass) const { return vm->classOfObject(oop_) == aClass; }
    bool isArray() const { return isInstanceOf(vm->arrayClassRef()); }
    bool isPoint() const { return isInstanceOf(vm->pointClassRef()); }
    bool isKindOf(const char* className) const { return vm->inheritsFromNamed(oop_, className) != 0; }

    int32_t smallInteger() const { return require(isSmallInteger()) ? untagInteger(oop_) : 0; }
    int32_t smallInteger(int64_t least, int64_t most = MaxSmallInteger) const {
        const int32_t value = smallInteger();
        return require(value >= least && value <= most) ? value : 0;
    }
    uint32_t unsigned32() const { return vm->unsigned32ValueOf(oop_); }
    uint64_t unsigned64() const { return vm->unsigned64ValueOf(oop_); }
    bool boolean() const { return vm->truthValueOf(oop_) != 0; }
    double floatValue() const { return vm->floatContentsOf(oop_); }
    // A Float or a SmallInteger.
    double number() const { return isSmallInteger() ? untagInteger(oop_) : floatValue(); }

    // The body of a byte object, a word object or either, as the whole elements of type T that it holds.
    template <class T = uint8_t>
    std::span<T> bytes() const {
        return bodyIf<T>(isBytes());
    }
    template <class T = uint32_t>
    std::span<T> words() const {
        return bodyIf<T>(isWords());
    }
    template <class T = uint8_t>
    std::span<T> wordsOrBytes() const {
        return bodyIf<T>(isWordsOrBytes());
    }
    // The body of an object that is exactly a WordArray.
    std::span<uint32_t> wordArray() const {
        return bodyIf<uint32_t>(isInstanceOf(vm->wordArrayClassRef()) && isWords());
    }
    std::string_view text() const {
        const auto characters = bytes<const char>();
        return {characters.data(), characters.size()};
    }

    // The body of a byte or word object that is exactly one T; null on failure.
    template <class T>
    T* byteRecord() const {
        return recordIn<T>(bytes());
    }
    template <class T>
    T* wordRecord() const {
        return recordIn<T>(bodyIf<uint8_t>(isWords()));
    }

    // The fields of a pointer object that has at least that many.
    Fields fields(size_t leastCount = 0) const;
    // The same for an object that has all the fields which an enumeration names before its Count.
    template <class Field>
    Fields fields() const;
    // The fields of an object that is exactly an Array, or a Point.
    Fields arrayElements() const;
    Fields pointFields() const;

private:
    template <class T>
    std::span<T> bodyIf(bool hasRightFormat) const {
        static_assert(alignof(T) <= sizeof(Oop), "objects are aligned to words only");
        if (!require(hasRightFormat)) return {};
        return {static_cast<T*>(vm->fixedFieldsStart(oop_)),
                static_cast<size_t>(vm->bodyByteSize(oop_)) / sizeof(T)};
    }

    template <class T>
    static T* recordIn(std::span<uint8_t> body) {
        static_assert(alignof(T) <= sizeof(Oop), "objects are aligned to words only");
        return require(body.size() == sizeof(T)) ? reinterpret_cast<T*>(body.data()) : nullptr;
    }

    Oop oop_;
};

// The fixed and indexed fields of a pointer object, counted from 0.
class Fields {
public:
    Fields() = default;

    size_t size() const { return slots_.size(); }

    Value operator[](FieldIndex auto index) const {
        return has(index) ? Value{slots_[static_cast<size_t>(index)]} : Value::nil();
    }

    // The stores do nothing once the primitive has failed.
    void set(FieldIndex auto index, Value value) const {
        if (has(index) && !failed())
            vm->storeReferenceField(static_cast<int32_t>(index), object_, value.oop());
    }
    void setSmallInteger(FieldIndex auto index, int64_t value) const {
        set(index, Value::fromSmallInteger(value));
    }

private:
    friend class Value;
    Fields(Oop object, std::span<const Oop> slots) : object_(object), slots_(slots) {}

    bool has(FieldIndex auto index) const { return require(static_cast<uint64_t>(index) < slots_.size()); }

    Oop object_ = 0;
    std::span<const Oop> slots_;
};

inline Fields Value::fields(size_t leastCount) const {
    if (!require(isPointers())) return {};
    // Counted this way, the dead slots of a stack chunk are left out.
    const auto* first = static_cast<const Oop*>(vm->fixedFieldsStart(oop_));
    const auto* end = static_cast<const Oop*>(vm->indexableBase(oop_)) + vm->indexedSize(oop_);
    if (!require(static_cast<size_t>(end - first) >= leastCount)) return {};
    return {oop_, {first, end}};
}

template <class Field>
Fields Value::fields() const {
    return fields(static_cast<size_t>(Field::Count));
}

inline Fields Value::arrayElements() const { return require(isArray()) ? fields() : Fields{}; }
inline Fields Value::pointFields() const { return require(isPoint()) ? fields() : Fields{}; }

// `count` elements from index `start` on, counted from 1 as the image does. Fails unless all of them exist.
template <class T>
std::span<T> slice(std::span<T> elements, int64_t start, int64_t count) {
    const auto size = static_cast<int64_t>(elements.size());
    if (!require(start >= 1 && count >= 0 && count <= size - (start - 1))) return {};
    return elements.subspan(static_cast<size_t>(start - 1), static_cast<size_t>(count));
}

// For a record at the start of an object that may be longer: firstOf(value.bytes<Record>()). Null on failure.
template <class T>
T* firstOf(std::span<T> elements) {
    return slice(elements, 1, 1).data();
}

}  // namespace gorvel
