// Decoding into a Form, beside the bare library decoding into a buffer.
#include <cstdio>

// The library needs FILE.
#include <jpeglib.h>

#include "bench/harness/suite.h"
#include "tests/plugins/JPEGReadWriter2Plugin/jpeg_calls.h"
#include "tests/support/machine.h"
#include "tests/support/utilities/pictures.h"

namespace gorvel::bench {
namespace {

using namespace test;

// Times the JPEG plugin's decoding of one picture against libjpeg called directly on the same
// compressed bytes. Both sides take their input from sampleData before their loops start and
// decode it from the header on in each pass. The plugin fills a Form of 16 or 32 bits per pixel,
// while the library fills a plain vector with three bytes per pixel, so the ratio includes the
// packing of pixels.
constexpr int Width = 1920;
constexpr int Height = 1080;

// The cjpeg tool runs on the first call and its output is kept, so later calls return the same
// bytes.
const std::string& sampleData() {
    static const std::string data = runTool({"cjpeg", "-quality", "85"}, toPpm(samplePicture(Width, Height)));
    return data;
}

template <int Depth, bool Dithers>
void decodeIntoForm(benchmark::State& state) {
    const Machine machine{JpegModule};
    const Handle source = Machine::make(sampleData());
    const Handle record = Machine::make(zeroBytes(DecompressionSize));
    const Handle errors = Machine::make(zeroBytes(ErrorRecordSize));
    const Handle form = Machine::make(formOf(Width, Height, Depth));
    for (auto _ : state) {
        // The header is read again in each pass, as in the library's loop, so both sides time a
        // whole decode.
        machine.call(ReadHeader, nil, record, source, errors);
        if (machine.call(ReadImage, nil, record, source, form, Dithers, errors).failed())
            throw std::runtime_error("the picture was refused");
    }
}

void decodeWithLibrary(benchmark::State& state) {
    const std::string& data = sampleData();
    std::vector<uint8_t> samples(size_t{Width} * Height * 3);
    for (auto _ : state) {
        jpeg_error_mgr errors{};
        jpeg_decompress_struct codec{};
        // The error manager must be in place before jpeg_create_decompress, which may already
        // report through it.
        codec.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&codec);
        jpeg_mem_src(&codec, reinterpret_cast<const uint8_t*>(data.data()), data.size());
        jpeg_read_header(&codec, TRUE);
        jpeg_start_decompress(&codec);
        while (codec.output_scanline < codec.output_height) {
            // The library advances output_scanline with each row it delivers, which also ends the
            // loop. Row 2 starts at byte 2 * 1920 * 3 = 11520.
            JSAMPROW row = &samples[size_t{codec.output_scanline} * Width * 3];
            jpeg_read_scanlines(&codec, &row, 1);
        }
        jpeg_finish_decompress(&codec);
        jpeg_destroy_decompress(&codec);
    }
}

}  // namespace

void declareBenchmarks(Suite& suite) {
    const Measure library = loop(decodeWithLibrary);
    suite.add({"jpeg/decode to 32 bits", loop(decodeIntoForm<32, false>), "libjpeg", library, within(1.3)});
    suite.add({"jpeg/decode to 16 bits", loop(decodeIntoForm<16, false>), "libjpeg", library, within(1.3)});
    suite.add({"jpeg/decode to 16 bits, dithered", loop(decodeIntoForm<16, true>), "libjpeg", library});
}

}  // namespace gorvel::bench
