// The record through which the rasterizer reads a texture.
#pragma once

#include <bit>
#include <cstdint>

#include "address.h"

namespace gorvel::soft3d {

constexpr int32_t TextureDepth = 32;

// What the image is told to allow for each record, in words. It is one more than a record takes.
constexpr int32_t AdvertisedTextureSize = 12;

// Both are 0 unless the size along that axis is a power of two.
struct TextureWrap {
    int32_t mask = 0;
    int32_t shift = 0;

    static TextureWrap ofSize(int32_t size) {
        const auto bits = static_cast<uint32_t>(size);
        return std::has_single_bit(bits) ? TextureWrap{size - 1, std::countr_zero(bits)} : TextureWrap{};
    }
};

struct B3DPrimitiveTexture {
    int32_t width, height, depth;
    int32_t rowLength;
    TextureWrap s, t;
    int32_t colorMapSize;  // texels are always direct colours
    Address<const uint32_t> colorMap;
    Address<const uint32_t> texels;
};

static_assert(sizeof(B3DPrimitiveTexture) == 11 * sizeof(uint32_t));

inline B3DPrimitiveTexture b3dSetupTexture(int32_t width, int32_t height, const uint32_t* texels) {
    return {width, height, TextureDepth,     width, TextureWrap::ofSize(width), TextureWrap::ofSize(height),
            0,     {},     addressOf(texels)};
}

}  // namespace gorvel::soft3d
