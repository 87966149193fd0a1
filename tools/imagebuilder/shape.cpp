#include "tools/imagebuilder/shape.h"

namespace gorvel::builder {

namespace {

// A format field is half of this word: | 17: size / 64 | 12: compact index | 8: layout | 2: size % 64 |
// The size is in words, and counts the header.
constexpr uint32_t LowSizeShift = 2;
constexpr uint32_t LayoutShift = 8;
constexpr uint32_t CompactIndexShift = 12;
constexpr uint32_t HighSizeShift = 17;
constexpr uint32_t LowSizeLimit = 64;

}  // namespace

Shape Shape::of(const Literal& literal) {
    if (literal.kind() == Literal::Kind::Words) return {Layout::Words};
    if (literal.kind() == Literal::Kind::Bytes) return {Layout::Bytes};
    constexpr size_t MostFixedFields = 254;
    const size_t count = literal.fields().size();
    return count <= MostFixedFields ? fixed(static_cast<uint32_t>(count)) : Shape{Layout::Indexed};
}

Shape Shape::fromFormatField(int32_t value) {
    const uint32_t word = static_cast<uint32_t>(value) * 2;
    const uint32_t size = (word >> LowSizeShift) % LowSizeLimit + (word >> HighSizeShift) * LowSizeLimit;
    return {static_cast<Layout>(word >> LayoutShift & 0xF), size - 1, word >> CompactIndexShift & 0x1F};
}

int32_t Shape::formatField() const {
    const uint32_t size = fixedFields + 1;
    const uint32_t word =
        headerBits() | size % LowSizeLimit << LowSizeShift | size / LowSizeLimit << HighSizeShift;
    return static_cast<int32_t>(word / 2);
}

uint32_t Shape::headerBits() const {
    return static_cast<uint32_t>(layout) << LayoutShift | compactIndex << CompactIndexShift;
}

bool Shape::holds(const Literal& literal) const {
    if (layout >= Layout::Bytes) return literal.kind() == Literal::Kind::Bytes;
    if (layout == Layout::Words) return literal.kind() == Literal::Kind::Words;
    if (literal.kind() != Literal::Kind::Pointers) return false;
    const size_t count = literal.fields().size();
    return layout <= Layout::Fixed ? count == fixedFields : count >= fixedFields;
}

}  // namespace gorvel::builder
