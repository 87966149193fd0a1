// The shape that a class gives its instances.
#pragma once

#include <cstdint>

#include "tools/imagebuilder/literal.h"

namespace gorvel::builder {

enum class Layout : uint32_t {
    Empty = 0,
    Fixed = 1,
    Indexed = 2,
    FixedAndIndexed = 3,
    Weak = 4,
    Words = 6,
    Bytes = 8,
    OtherBytes = 12,
};

struct Shape {
    Layout layout = Layout::Empty;
    uint32_t fixedFields = 0;
    uint32_t compactIndex = 0;

    static Shape fixed(uint32_t count) { return {count == 0 ? Layout::Empty : Layout::Fixed, count}; }
    // The plainest shape that holds the literal.
    static Shape of(const Literal& literal);
    static Shape fromFormatField(int32_t value);

    // The value of the SmallInteger in a class's format field.
    int32_t formatField() const;
    // The bits of an instance's header that tell its layout and compact class.
    uint32_t headerBits() const;
    bool holds(const Literal& literal) const;
};

}  // namespace gorvel::builder
