// From the sample blocks of one MCU to 32-bit pixels.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "block.h"

namespace gorvel::jpegreader {

struct JPEGReaderComponent {
    static constexpr size_t MostBlocks = 128;

    // Pixels for each sample, at least 1.
    int32_t horizontalDivisor = 1;
    int32_t verticalDivisor = 1;
    int32_t blocksPerRow = 0;
    int32_t mcuWidth = 0;  // in blocks
    size_t blockCount = 0;
    std::array<const Block*, MostBlocks> blocks{};
};

// The bits of each channel under the mask are dropped from a pixel and added to the next, which dithers.
struct Diffusion {
    enum Channel { Red, Green, Blue, ChannelCount };

    std::array<int32_t, ChannelCount> residuals;
    int32_t mask;
};

// Both answer false if a pixel lies in a block that its component does not have.
bool convertColorMcu(const std::array<JPEGReaderComponent, 3>& components, Diffusion& diffusion,
                     std::span<uint32_t> pixels);
bool convertGreyMcu(const JPEGReaderComponent& component, Diffusion& diffusion, std::span<uint32_t> pixels);

}  // namespace gorvel::jpegreader
