// Reading a Form, the image's bitmap.
#pragma once

#include <cstdint>
#include <span>

#include "gorvel/pixel_layout.h"
#include "gorvel/value.h"

namespace gorvel {

struct Form : PixelLayout {
    std::span<uint32_t> bits;  // good until the next allocation

    std::span<uint32_t> row(int32_t y) const {
        const auto words = static_cast<size_t>(wordsPerRow());
        return bits.subspan(static_cast<size_t>(y) * words, words);
    }
};

enum class BitsSize { Exact, AtLeast };

// The extent and depth in a Form's fields, not yet checked for sense.
inline PixelLayout readFormLayout(const Fields& form) {
    return PixelLayout::ofForm(form[FormField::Width].smallInteger(), form[FormField::Height].smallInteger(),
                               form[FormField::Depth].smallInteger());
}

// A Form whose pixels are in `bits`, a word or byte object. Fails, answering an empty Form of depth 32,
// unless the layout is valid and the bits cover it.
inline Form readForm(const PixelLayout& layout, Value bits, BitsSize bitsSize = BitsSize::Exact) {
    const std::span<uint8_t> bytes = bits.wordsOrBytes();
    const uint64_t size = bytes.size();
    require(layout.isValid() &&
            (bitsSize == BitsSize::Exact ? size == layout.byteSize() : size >= layout.byteSize()));
    if (failed()) return {{.depth = 32}, {}};
    return {layout, {reinterpret_cast<uint32_t*>(bytes.data()), bytes.size() / sizeof(uint32_t)}};
}

// The same for a Form that holds its own pixels.
inline Form readForm(Value value, BitsSize bitsSize = BitsSize::Exact) {
    const Fields fields = value.fields<FormField>();
    return readForm(readFormLayout(fields), fields[FormField::Bits], bitsSize);
}

}  // namespace gorvel
