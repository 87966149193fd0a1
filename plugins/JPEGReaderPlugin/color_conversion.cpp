/*
 * Turns the decoded blocks of one MCU into opaque 32-bit pixels, in colour or in grey. One cursor
 * for each component steps along with the pixels, and the samples it answers are combined, limited
 * to a byte and stripped of their masked bits. Those bits stay in the caller's Diffusion and are
 * added to the next pixel, also across calls, so the order of the MCUs affects the result.
 */
#include "color_conversion.h"

#include <algorithm>

#include "gorvel/numeric.h"
#include "gorvel/pixel_values.h"

namespace gorvel::jpegreader {
namespace {

// Walks over an MCU's pixels, row by row, and answers a component's sample for each.
class SampleCursor {
public:
    explicit SampleCursor(const JPEGReaderComponent& component) : component_(component) {}

    // Null where the component has no block.
    const int32_t* next() {
        // A divisor of 2 answers each sample for two neighbouring pixels. The position counts
        // pixels of the MCU, not samples.
        const uint32_t x = x_ / component_.horizontalDivisor;
        const uint32_t y = y_ / component_.verticalDivisor;
        if (++x_ >= component_.mcuWidth * Side) {
            x_ = 0;
            ++y_;
        }
        // With divisors of 1 and two blocks to a row, pixel (13, 9) is in block 1 + 1 * 2 = 3, at
        // index 1 * 8 + 5 = 13.
        const auto block = static_cast<uint64_t>(x / Side + y / Side * component_.blocksPerRow);
        if (block >= component_.blockCount) return nullptr;
        return &(*component_.blocks[static_cast<size_t>(block)])[y % BlockSide * BlockSide + x % BlockSide];
    }

private:
    static constexpr int64_t Side = BlockSide;

    const JPEGReaderComponent& component_;
    uint32_t x_ = 0;
    uint32_t y_ = 0;
};

// No channel comes out as 0, so the pixel stays opaque at any depth.
uint32_t dropResidual(int32_t value, Diffusion& diffusion, Diffusion::Channel channel) {
    // With a mask of 7, a value of 205 is kept as 200 and leaves 5 for the next pixel.
    diffusion.residuals[channel] = value & diffusion.mask;
    const auto kept = static_cast<uint32_t>(value & (MaxSample - diffusion.mask));
    return kept != 0 ? kept : 1;
}

// The factor has 16 fraction bits.
int32_t chromaTerm(int32_t sample, int32_t factor) {
    // The shift rounds down: for a factor of 91881, a sample of 227 gives 140 but one of 27 gives
    // -141.
    return wrappingMultiply(wrappingSubtract(sample, CentreSample), factor) >> 16;
}

uint32_t colorOf(int32_t luma, int32_t blueChroma, int32_t redChroma, Diffusion& diffusion) {
    constexpr int32_t RedInRed = 91881;
    constexpr int32_t RedInGreen = 46802;
    constexpr int32_t BlueInGreen = 22554;
    constexpr int32_t BlueInBlue = 116130;
    const auto channel = [&](Diffusion::Channel which, int32_t chroma) {
        // The residual goes in before the clamp, so the sum cannot leave the byte that
        // dropResidual and the packing below rely on.
        const int32_t value = wrappingAdd(wrappingAdd(luma, chroma), diffusion.residuals[which]);
        return dropResidual(std::clamp(value, 0, MaxSample), diffusion, which);
    };
    const uint32_t red = channel(Diffusion::Red, chromaTerm(redChroma, RedInRed));
    const uint32_t green =
        channel(Diffusion::Green, -chromaTerm(blueChroma, BlueInGreen) - chromaTerm(redChroma, RedInGreen));
    const uint32_t blue = channel(Diffusion::Blue, chromaTerm(blueChroma, BlueInBlue));
    return AlphaMask + (red << RedShift) + (green << GreenShift) + blue;
}

}  // namespace

bool convertColorMcu(const std::array<JPEGReaderComponent, 3>& components, Diffusion& diffusion,
                     std::span<uint32_t> pixels) {
    std::array cursors{SampleCursor{components[0]}, SampleCursor{components[1]}, SampleCursor{components[2]}};
    for (uint32_t& pixel : pixels) {
        const int32_t* luma = cursors[0].next();
        const int32_t* blueChroma = cursors[1].next();
        const int32_t* redChroma = cursors[2].next();
        // Pixels before the missing block are already written, and their residuals remain.
        if (luma == nullptr || blueChroma == nullptr || redChroma == nullptr) return false;
        pixel = colorOf(*luma, *blueChroma, *redChroma, diffusion);
    }
    return true;
}

bool convertGreyMcu(const JPEGReaderComponent& component, Diffusion& diffusion, std::span<uint32_t> pixels) {
    constexpr uint32_t EveryChannel = 0x010101;
    SampleCursor cursor{component};
    for (uint32_t& pixel : pixels) {
        const int32_t* sample = cursor.next();
        if (sample == nullptr) return false;
        const int32_t value =
            std::min(wrappingAdd(*sample, diffusion.residuals[Diffusion::Green]), MaxSample);
        // The multiplication copies the byte into all three channels, 0xC8 becoming 0xC8C8C8. Grey
        // needs only one residual and borrows green's.
        pixel = AlphaMask + dropResidual(value, diffusion, Diffusion::Green) * EveryChannel;
    }
    return true;
}

}  // namespace gorvel::jpegreader
