// BMPReadWriterPlugin: turns the rows of a 24-bit BMP picture into 32-bit pixels. The image reads the file.
#include "gorvel/module.h"
#include "gorvel/pixel_values.h"

namespace gorvel::bmp {
namespace {

constexpr size_t BytesPerPixel = 3;

// The line holds blue, green and red for each pixel. Black gets a trace of blue, to stay opaque at any depth.
void convertLine(std::span<const uint8_t> line, std::span<uint32_t> pixels) {
    for (size_t i = 0; i < pixels.size(); ++i) {
        const auto bytes = line.subspan(i * BytesPerPixel, BytesPerPixel);
        const uint32_t color = rgbOf(bytes[2], bytes[1], bytes[0]);
        pixels[i] = AlphaMask | keptVisible(color, true);
    }
}

// The bits must have a word to spare after the row, so the image converts a Form's last row itself.
void primitiveRead24BmpLine() {
    const Call call{4};
    const int64_t width = call[3].smallInteger(0);
    const auto line = slice(call[0].bytes<const uint8_t>(), 1, width * int64_t{BytesPerPixel});
    const auto rowAndSpareWord = slice(call[1].words(), call[2].smallInteger(), width + 1);
    if (failed()) return;
    convertLine(line, rowAndSpareWord.first(static_cast<size_t>(width)));
    call.answerReceiver();
}

}  // namespace

GORVEL_MODULE(BMPReadWriterPlugin, "BMPReadWriterPlugin 5 September 2002 (i)",
              GORVEL_ROW(primitiveRead24BmpLine))

}  // namespace gorvel::bmp
