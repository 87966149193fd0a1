// The fixture of Mpeg3Plugin's tests.
#pragma once

#include "films.h"
#include "tests/support/module_test.h"

namespace gorvel::test {

// The number of the colour model that the tests ask for when they want one 32-bit word for each
// pixel.
constexpr int Form32Model = 13;

struct MpegTest : ModuleTest, FilmStudio {
    MpegTest() : ModuleTest("Mpeg3Plugin") {}

    template <class... Arguments>
    Handle mpeg(const std::string& name, const Arguments&... arguments) const {
        return call("primitiveMPEG3" + name, nil, arguments...);
    }

    Handle open(const std::string& path) const { return mpeg("Open", path); }

    // The next frame, whole, as 32-bit pixels; empty after an error.
    std::vector<uint32_t> readFrame(const Handle& film, int stream = 0) const {
        const int64_t width = mpeg("VideoWidth", film, stream).integer();
        const int64_t height = mpeg("VideoHeight", film, stream).integer();
        // One word for each pixel, which matches the 4 * width bytes per row in the call below.
        // Width and height are asked of the same stream that is read.
        const Handle bits = make(zeroWords(static_cast<size_t>(width * height)));
        const Handle result =
            mpeg("ReadFrame", film, bits, 0, 0, width, height, width, height, Form32Model, stream, 4 * width);
        return result == 0 ? bits.elements<uint32_t>() : std::vector<uint32_t>{};
    }

    // Empty after an error.
    std::vector<int16_t> readAudio(const Handle& film, int channel, size_t count, int stream = 0,
                                   const std::string& how = "ReadAudio") const {
        // Two bytes for each sample, filled with 0x55, so that samples the primitive leaves
        // unwritten come out as 0x5555 and are not taken for silence.
        const Handle buffer = make(std::vector<uint8_t>(2 * count, 0x55));
        const Handle result = mpeg(how, film, buffer, channel, count, stream);
        return result == 0 ? buffer.elements<int16_t>() : std::vector<int16_t>{};
    }
};

}  // namespace gorvel::test
