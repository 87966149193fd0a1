// Making objects in the core's heap, and holding on to them. This lies beneath Handle and Machine.
#pragma once

#include <cstdint>
#include <string_view>

#include "tests/support/handle.h"
#include "tools/imagebuilder/shape.h"

namespace gorvel::test::live {

// Handles are good from `begin`, which follows the loading of an image, until `end`.
void begin(bool collectsAtEveryAllocation);
void end();

// While one of these exists, collections come only when they are due: it is primitives that are on trial, not
// the making of their arguments.
class Calm {
public:
    Calm();
    Calm(const Calm&) = delete;
    Calm& operator=(const Calm&) = delete;
    ~Calm();
};

// Makes the object, and leaves it on the stack of the active process.
void push(const Literal& literal);
Handle make(const Literal& literal);
Handle defineClass(std::string_view name, builder::Shape shape, std::string_view superclass);
// The place for the method through which a function is called; nil at first.
Handle& cachedMethod(std::string_view module, std::string_view function, size_t argumentCount);

// A reference that keeps the object alive for as long as any copy of it exists. May allocate.
Literal hold(Oop object);
// For nil, Booleans, SmallIntegers, and what `hold` has answered. Never allocates.
Oop oopOf(const Literal& held);

}  // namespace gorvel::test::live
