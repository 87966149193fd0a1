// A plain model of a Form: pixel values, the words that they pack into, and the colours that they stand for.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "tests/win32/program_fixture.h"

namespace gorvel::test {

// Holds a form's pixels as plain numbers, from which it derives both the packed words that go into
// an image and the colours expected on a screen or page. A negative depth means the same pixel
// size with the pixels of a word in reverse order. The depth's size must divide 32, so that no
// pixel straddles two words, and each pixel must fit its bits. hasBitsOf compares a form with
// these words inside the running image.
struct Picture {
    int width;
    int height;
    int depth;
    std::vector<uint32_t> pixels{};

    static Picture random(int width, int height, int depth, unsigned seed) {
        Picture picture{width, height, depth};
        std::mt19937 generator{seed};
        // The top bits of each number are kept. One seed gives the same picture each time, so a
        // failure can be repeated.
        for (int i = 0; i < width * height; ++i)
            picture.pixels.push_back(generator() >> (32 - std::abs(depth)));
        return picture;
    }

    std::vector<uint32_t> words() const {
        const int bits = std::abs(depth);
        // Rows are padded to whole words: 37 pixels of 8 bits are 296 bits, so 10 words.
        const int pitch = (width * bits + 31) / 32;
        std::vector<uint32_t> result(pitch * height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // At depth 8 the pixel x = 1 is shifted by 16, at depth -8 by 8.
                const int shift = depth < 0 ? x * bits % 32 : 32 - bits - x * bits % 32;
                result[y * pitch + x * bits / 32] |= pixels[y * width + x] << shift;
            }
        }
        return result;
    }

    Literal form() const { return formOf(width, height, depth, words()); }

    // As 0x00RRGGBB.
    std::vector<uint32_t> colors() const {
        std::vector<uint32_t> result;
        for (const uint32_t pixel : pixels) result.push_back(colorOf(pixel));
        return result;
    }

    uint32_t colorOf(uint32_t pixel) const {
        // Repeats the top bits below, so that 31 becomes 255 and not 248.
        const auto widen = [](uint32_t level) { return (level & 31) << 3 | (level & 31) >> 2; };
        if (std::abs(depth) == 32) return pixel & 0xFFFFFF;
        if (std::abs(depth) == 16) return widen(pixel >> 10) << 16 | widen(pixel >> 5) << 8 | widen(pixel);
        return paletteColor(pixel);
    }

    static uint32_t paletteColor(uint32_t index) {
        constexpr uint32_t First[] = {0xFFFFFF, 0,    0xFFFFFF, 0x808080, 0xFF0000,
                                      0xFF00,   0xFF, 0xFFFF,   0xFFFF00, 0xFF00FF};
        const auto grey = [](uint32_t thirtySeconds) { return (thirtySeconds * 255 + 16) / 32 * 0x010101; };
        if (index < 10) return First[index];
        // The eighths of white, bar the half, and then the other thirty-seconds.
        if (index < 16) return grey(4 * (index - (index < 13 ? 9 : 8)));
        // Three greys, then a skip over the eighth: 16 to 18 give 1, 2 and 3, and 19 gives 5.
        if (index < 40) return grey((index - 16) / 3 * 4 + (index - 16) % 3 + 1);
        const uint32_t cube = index - 40;
        // Green changes fastest, then blue, then red: 41 is 0x003300. The largest step, 5 * 51 =
        // 255, does not carry into the next channel.
        return (cube / 36 << 16 | cube % 6 << 8 | cube / 6 % 6) * 51;
    }
};

// For the image: whether the form's bits are still those of the picture.
inline Expr hasBitsOf(const Expr& form, const Picture& picture) {
    const Variable expected = picture.words();
    Variable isSame = true;
    forRange(1, expected.size(), [&](Expr index) {
        // Word 1 is compared as shorts 1 and 2, since indexes in the image start at 1.
        for (const int half : {-1, 0}) {
            const Expr position = index * 2 + half;
            ifTrue(form.send("bits").send("shortAt:", position) != expected.send("shortAt:", position),
                   [&] { isSame = false; });
        }
    });
    return isSame;
}

}  // namespace gorvel::test
