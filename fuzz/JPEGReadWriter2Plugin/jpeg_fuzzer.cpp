// Reads any bytes as a JPEG picture, and writes what came of it back into as many bytes.
#include "tests/plugins/JPEGReadWriter2Plugin/jpeg_calls.h"
#include "tests/support/machine.h"

using namespace gorvel::test;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr int64_t MostPixels = 1 << 16;
    constexpr int Depths[] = {32, 16, 8};
    static const Machine machine{JpegModule};
    // The whole input is the picture. Depth and flags are derived from its size instead, so no
    // byte is lost to settings: 200 bytes give depth 8 and true for the flag of ReadImage.
    const Handle source = Machine::make(std::span{data, size});
    const Handle record = Machine::make(zeroBytes(DecompressionSize));
    const Handle errors = Machine::make(zeroBytes(ErrorRecordSize));
    machine.call(ReadHeader, nil, record, source, errors);
    const int64_t width = machine.call("primImageWidth", nil, record).integer();
    const int64_t height = machine.call("primImageHeight", nil, record).integer();
    // A header can claim a huge picture in few bytes, so this stops before the form is allocated.
    if (width * height > MostPixels) return 0;

    const Handle form =
        Machine::make(formOf(static_cast<int32_t>(width), static_cast<int32_t>(height), Depths[size % 3]));
    machine.call(ReadImage, nil, record, source, form, size % 2 == 0, errors);
    // Writes into source, which ReadImage still needs, so it must come last.
    machine.call(WriteImage, nil, zeroBytes(CompressionSize), source, form, size % 101, size % 5 == 0,
                 errors);
    return 0;
}
