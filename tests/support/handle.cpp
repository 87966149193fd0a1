/*
 * Lets tests look at heap objects as literals, change their fields and compare them with expected
 * ones. Handle::of keeps small integers, nil and booleans as plain values and holds other objects
 * through live, and the other methods ask oop() for the object anew at each call. literal() copies
 * an object's whole graph through describe, while matches() walks only as deep as the expected
 * literal goes.
 */
#include "tests/support/handle.h"

#include <algorithm>
#include <stdexcept>

#include "core/memory/remembered_set.h"
#include "tests/support/live_objects.h"

namespace gorvel::test {

using namespace core;
using Kind = Literal::Kind;

namespace {

constexpr size_t DeepestCopy = 100;

// A metaclass's pointer slots end just before Name, so its name must not be read from there;
// nameOfClass goes through ThisClass instead.
bool isMetaclass(Oop aClass) { return pointerSlotCount(aClass) == static_cast<uint32_t>(ClassField::Name); }

std::string nameOfClass(Oop aClass) {
    if (isMetaclass(aClass)) return nameOfClass(fieldOf(aClass, ClassField::ThisClass)) + " class";
    return std::string{textOf(fieldOf(aClass, ClassField::Name))};
}

// The first test finds ordinary classes, whose class is a metaclass; the second finds the
// metaclasses themselves.
bool isClass(Oop oop) {
    const Oop aClass = classOfObject(oop);
    return isMetaclass(aClass) || textOf(fieldOf(aClass, ClassField::Name)) == "Metaclass";
}

// `path` holds the objects that are being copied.
Literal describe(const Handle& handle, std::vector<Handle>& path) {
    Literal reference = handle;
    if (reference.kind() != Kind::Reference) return reference;
    if (isClass(handle.oop())) return global(nameOfClass(handle.oop()));
    if (!isPointers(handle.oop()))
        return Literal::ofRaw(isBytes(handle.oop()) ? Kind::Bytes : Kind::Words, handle.className(),
                              std::as_bytes(handle.body()));
    // Ends cycles: an object whose only field is itself becomes an instance holding a reference.
    // One shared by two fields, but not within itself, is copied twice, since the path drops it
    // after each copy.
    if (const auto again = std::ranges::find(path, handle); again != path.end()) return *again;
    if (path.size() >= DeepestCopy) return reference;

    path.push_back(handle);
    Literals fields;
    for (size_t i = 0; i < handle.size(); ++i) fields.push_back(describe(handle[i], path));
    path.pop_back();
    return instanceOf(handle.className(), std::move(fields));
}

}  // namespace

Handle Handle::of(Oop oop) {
    if (isSmallInteger(oop)) return Handle{untagInteger(oop)};
    if (oop == heap.nilObject) return {};
    if (oop == heap.trueObject || oop == heap.falseObject) return Handle{oop == heap.trueObject};
    return Handle{live::hold(oop)};
}

Oop Handle::oop() const { return live::oopOf(value_); }

Literal Handle::literal() const {
    std::vector<Handle> path;
    return describe(*this, path);
}

std::string Handle::className() const { return nameOfClass(classOfObject(oop())); }

size_t Handle::size() const {
    const Oop object = oop();
    if (isSmallInteger(object)) return 0;
    return isPointers(object) ? referenceFieldCount(object) : slotOrByteCount(object);
}

Handle Handle::field(size_t index) const {
    if (!isPointers(oop()) || index >= size())
        throw std::logic_error(toString(literal()) + " has no field " + std::to_string(index));
    return of(fieldOf(oop(), index));
}

void Handle::setField(size_t index, const Literal& value) const {
    // Called only for its check, which throws before the value is made.
    field(index);
    const Handle made = live::make(value);
    storeField(oop(), index, made.oop());
}

std::span<uint8_t> Handle::rawBody() const {
    const Oop object = oop();
    if (isSmallInteger(object) || isPointers(object))
        throw std::logic_error(toString(literal()) + " holds neither words nor bytes");
    return bytesOf(object);
}

bool Handle::matches(const Literal& expected) const {
    if (value_.kind() != Kind::Reference) return value_ == expected;
    switch (expected.kind()) {
    case Kind::Reference: return oop() == live::oopOf(expected);
    case Kind::Global: return *this == live::make(expected);
    // Compared below by class name, size and then field by field, so a cyclic object still ends
    // where the expected literal does.
    case Kind::Pointers: break;
    default: return !isPointers(oop()) && literal() == expected;
    }
    if (!isPointers(oop()) || className() != expected.name() || size() != expected.fields().size())
        return false;
    for (size_t i = 0; i < size(); ++i)
        if (!field(i).matches(expected[i])) return false;
    return true;
}

}  // namespace gorvel::test
