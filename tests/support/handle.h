// A test's hold on an object of the running core. It stays valid across collections, until its Machine ends.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "gorvel/oop.h"
#include "tools/imagebuilder/literal.h"

namespace gorvel::test {

using builder::arrayOf;
using builder::byteObject;
using builder::character;
using builder::failure;
using builder::formOf;
using builder::global;
using builder::instanceOf;
using builder::largeInteger;
using builder::Literal;
using builder::Literals;
using builder::nil;
using builder::pointOf;
using builder::symbol;
using builder::wordObject;
using builder::zeroBytes;
using builder::zeroWords;

// For counting fields, and for arithmetic on their numbers.
constexpr size_t fieldNumber(FieldIndex auto field) { return static_cast<size_t>(field); }

// Reading an object as what it is not throws std::logic_error.
class Handle {
public:
    Handle() = default;
    static Handle of(Oop oop);
    // The answer of a primitive that failed. It equals `failure`, and nothing can be read from it.
    static Handle ofFailure() { return Handle{failure}; }

    bool failed() const { return value_.kind() == Literal::Kind::Bytes; }
    bool isNil() const { return value_.isNil(); }
    // Good until the next allocation.
    Oop oop() const;
    // As an argument or a field, a handle stands for the object itself.
    operator Literal() const { return value_; }

    // A copy of the object and of all that it refers to. Classes go by name, and a cycle ends in a reference.
    Literal literal() const;
    std::string className() const;
    bool boolean() const { return literal().boolean(); }
    int64_t integer() const { return literal().integer(); }
    double floatValue() const { return literal().floatValue(); }
    std::string text() const { return literal().text(); }

    // The number of fields, words or bytes.
    size_t size() const;
    // Fields count from 0, fixed ones first.
    Handle operator[](FieldIndex auto index) const { return field(static_cast<size_t>(index)); }
    void set(FieldIndex auto index, const Literal& value) const {
        setField(static_cast<size_t>(index), value);
    }

    // The words or bytes in place, to read or write until the next allocation.
    template <class T = uint8_t>
    std::span<T> body() const {
        const std::span<uint8_t> bytes = rawBody();
        return {reinterpret_cast<T*>(bytes.data()), bytes.size() / sizeof(T)};
    }
    // A copy of them.
    template <class T = uint8_t>
    std::vector<T> elements() const {
        const std::span<T> all = body<T>();
        return {all.begin(), all.end()};
    }

    // A handle equals a literal that describes its object, and another handle on the very same object.
    friend bool operator==(const Handle& handle, const Literal& expected) { return handle.matches(expected); }
    friend bool operator==(const Handle& left, const Handle& right) { return left.matches(right.value_); }
    friend std::ostream& operator<<(std::ostream& out, const Handle& handle) {
        return out << handle.literal();
    }

private:
    explicit Handle(Literal value) : value_(std::move(value)) {}

    Handle field(size_t index) const;
    void setField(size_t index, const Literal& value) const;
    std::span<uint8_t> rawBody() const;
    bool matches(const Literal& expected) const;

    Literal value_;  // nil, a Boolean, a SmallInteger, a reference into the table of roots, or `failure`
};

}  // namespace gorvel::test
