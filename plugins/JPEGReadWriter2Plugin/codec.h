// JPEG through libjpeg. The library's records hold pointers and must not move, so each lives for one call
// only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "gorvel/form.h"
#include "pixel_rows.h"

namespace gorvel::jpeg {

// The library's error, or else its first warning. The code is 0 if it had nothing to say.
struct Diagnosis {
    int32_t messageCode = 0;
    std::array<uint8_t, 80> parameters{};  // eight integers or a text, as the message needs
    int32_t warningCount = 0;
};

struct Extent {
    uint32_t width = 0;
    uint32_t height = 0;
};

// Nothing after an error.
std::optional<Extent> readExtent(std::span<const uint8_t> data, Diagnosis& diagnosis);

// Fills a Form of depth 16 or 32, as far as the data allows; at other depths it stores nothing.
// Answers false, having done nothing, if the picture has another extent than the Form.
bool decode(std::span<const uint8_t> data, const Form& form, Dithering dithering, Diagnosis& diagnosis);

struct Encoding {
    int32_t quality;  // up to 100; the library chooses unless it is above 0
    bool isProgressive;
};

// The Form has depth 16 or 32. Answers the number of bytes written, or 0 after an error.
size_t encode(const Form& form, const Encoding& encoding, std::span<uint8_t> data, Diagnosis& diagnosis);

}  // namespace gorvel::jpeg
