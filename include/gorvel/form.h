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

// A Form that holds its own pixels, in a word or byte object. Fails, answering an empty Form of depth 32,
// unless its layout is valid and its bits cover it.
inline Form readForm(Value value, BitsSize bitsSize = BitsSize::Exact) {
    const Fields fields = value.fields(static_cast<size_t>(FormField::Count));
    const Value bits = fields[FormField::Bits];
    const Form form{readFormLayout(fields), bits.wordsOrBytes<uint32_t>()};
    const uint64_t size = bits.wordsOrBytes().size();
    require(form.isValid() &&
            (bitsSize == BitsSize::Exact ? size == form.byteSize() : size >= form.byteSize()));
    return failed() ? Form{{.depth = 32}, {}} : form;
}

}  // namespace gorvel
