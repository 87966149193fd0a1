/*
 * Checks the last stage of decoding, which crops, scales and converts a picture's planes into a
 * bitmap, against a slow model that works pixel by pixel. Both fill their bitmaps with the same
 * marker first, so a stray write to the padding shows as a difference. A second test compares a
 * few greys with fixed bytes, which catches a mistake that the model and the code have in common.
 */
#include <random>

#include "color_model.h"
#include "mpeg_test.h"
#include "plugins/Mpeg3Plugin/frame_output.h"

namespace gorvel::test {
namespace {

using namespace mpeg;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t Untouched = 0xAA;

// Answers the bytes of one pixel in the order in which they lie in memory. Model 6 has none, so
// its bitmap must stay untouched.
std::vector<int> pixelBytes(int model, int y, int cb, int cr) {
    const bool expands = (model >= 7 && model <= 12) || model == 15 || model == 17;
    // Stretches luma from 16..235 towards 0..255: 16 gives 3.14 and so 3, 128 gives 133, and 235
    // gives 258, which is cut to 255.
    if (expands) y = std::clamp(static_cast<int>(y * 1.1644 - 15.9885 + 0.5), 0, 255);
    const auto [r, g, b] = clipped(rgbOf(y, cb, cr), model == 14 ? 0 : 1);
    // Low byte first: white in fifteen bits is 32767, which becomes 255, 127.
    const auto half = [](int value) { return std::vector{value % 256, value / 256}; };
    switch (model) {
    case 0:
    case 7: return {b, g, r};
    case 1:
    case 8:
    case 13: return {b, g, r, 0};
    case 2:
    case 11: return half(r / 8 * 2048 + g / 4 * 32 + b / 8);
    case 3:
    case 9: return {r, g, b};
    case 4:
    case 10: return {r, g, b, 0};
    case 5: return {r, 0, g, 0, b, 0, 0, 0};
    case 6: return {};
    case 12: return {0, r, g, b};
    // Black would be 0 here, so the blue part is kept at 1 or more and black comes out as the
    // bytes 1, 0.
    case 14: return half(r / 8 * 1024 + g / 8 * 32 + std::max(b / 8, 1));
    default: return half(r / 8 * 1024 + g / 8 * 32 + b / 8);
    }
}

Bytes modelled(const Picture& picture, const FrameRequest& request) {
    Bytes bitmap(static_cast<size_t>(request.outputHeight * request.bytesPerRow), Untouched);
    // Pictures with full chroma are not drawn at all, so the marker must survive everywhere.
    if (picture.sampling == Sampling::Full) return bitmap;
    const int model = static_cast<int>(request.model);
    for (int i = 0; i < request.outputHeight; ++i) {
        for (int j = 0; j < request.outputWidth; ++j) {
            const int row = request.y + i * request.height / request.outputHeight;
            const int column = j * request.width / request.outputWidth;
            // The offset and the column are halved separately. With x = 5 and column = 1 this
            // gives 2 + 0 = 2, where halving their sum would give 3.
            const size_t chroma =
                (picture.sampling == Sampling::HalfAcross ? row : row / 2) * picture.chromaWidth +
                request.x / 2 + column / 2;
            const auto bytes = pixelBytes(model, picture.luma[row * picture.lumaWidth + request.x + column],
                                          picture.blue[chroma], picture.red[chroma]);
            // Models 16 and 17 swap neighbouring pixels: 0 goes to 1, 1 to 0, 2 to 3. In an odd
            // width the last pixel lands one place beyond it, so the row needs room there.
            const int place = model < 16 ? j : j + 1 - 2 * (j % 2);
            std::ranges::copy(bytes, &bitmap[i * request.bytesPerRow + place * bytes.size()]);
        }
    }
    return bitmap;
}

Bytes presented(const Picture& picture, const FrameRequest& request) {
    Bytes bitmap(static_cast<size_t>(request.outputHeight * request.bytesPerRow), Untouched);
    EXPECT_TRUE(isValid(request, static_cast<int>(picture.lumaWidth),
                        static_cast<int>(picture.luma.size() / picture.lumaWidth), bitmap.size()));
    mpegPresentFrame(picture, request, mpegColumnTable(request), bitmap);
    return bitmap;
}

TEST(OutputStage, EveryModelCropsAndScalesAsThePlainModelDoes) {
    std::mt19937 random;
    const auto noise = [&](size_t size) {
        Bytes plane(size);
        std::ranges::generate(plane, [&] { return static_cast<uint8_t>(random()); });
        return plane;
    };
    const Bytes luma = noise(64 * 48), blue = noise(32 * 48), red = noise(32 * 48);
    // Each shape is x, y, width, height and the output's width and height. They cover odd offsets,
    // shrinking, enlarging and the picture's last pixel alone. A row below has 8 bytes for each
    // pixel, enough for model 5, and 3 more that must stay untouched.
    const int shapes[][6] = {
        {0, 0, 64, 48, 64, 48}, {32, 16, 32, 32, 32, 32}, {5, 3, 27, 11, 27, 11}, {7, 1, 57, 47, 64, 48},
        {0, 0, 64, 48, 21, 13}, {3, 9, 10, 7, 101, 30},   {63, 47, 1, 1, 3, 2},
    };
    for (const auto sampling : {Sampling::HalfBothWays, Sampling::HalfAcross, Sampling::Full}) {
        const Picture picture{luma, blue, red, 64, 32, sampling};
        for (int model = 0; model <= 17; ++model) {
            for (const auto& [x, y, width, height, outputWidth, outputHeight] : shapes) {
                const FrameRequest request{x,
                                           y,
                                           width,
                                           height,
                                           outputWidth,
                                           outputHeight,
                                           static_cast<ColorModel>(model),
                                           8 * outputWidth + 3};
                EXPECT_TRUE(presented(picture, request) == modelled(picture, request))
                    << "model " << model << ", from " << x << " to width " << outputWidth;
            }
        }
    }
}

TEST(OutputStage, GreysComeOutAsKnown) {
    const struct {
        uint8_t luma;
        int model;
        Bytes expected;
    } cases[] = {
        {0, 13, {1, 1, 1, 0}},
        {0, 14, {1, 0, Untouched, Untouched}},
        {0, 15, {0, 0, Untouched, Untouched}},
        {16, 9, {3, 3, 3, Untouched}},
        {128, 9, {133, 133, 133, Untouched}},
        {235, 9, {255, 255, 255, Untouched}},
        {255, 16, {Untouched, Untouched, 0xFF, 0x7F}},
    };
    const Bytes neutral{128};
    for (const auto& [luma, model, expected] : cases) {
        const Picture picture{{&luma, 1}, neutral, neutral, 1, 1, Sampling::HalfBothWays};
        EXPECT_EQ(presented(picture, {0, 0, 1, 1, 1, 1, static_cast<ColorModel>(model), 4}), expected)
            << model;
    }
}

}  // namespace
}  // namespace gorvel::test
