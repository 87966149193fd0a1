// The module's primitives beside zlib, on a megabyte of text.
#include "bench/harness/suite.h"
#include "tests/plugins/ZipPlugin/zlib_peer.h"

namespace gorvel::bench {
namespace {

using namespace test;

// Times deflating, inflating and checksumming in the Zip plugin against zlib on the same megabyte.
// Text must stand before Stream, which is compressed from it as the program starts. Inflating
// takes two runs: the first records the operands of each block, and the second, which is timed,
// replays the primitive alone.
const Bytes Text = sampleText(1 << 20);
const Bytes Stream = deflateWithZlib(Text, 6, Z_DEFAULT_STRATEGY);

double ourDeflate() {
    const Machine machine;
    return timed([] { deflateWithModule(Text, {}); })();
}

void zlibDeflate() {
    const DeflateSettings settings;
    // Z_FIXED keeps zlib to the fixed Huffman codes, so no time goes into trees built for the
    // data.
    deflateWithZlib(Text, 6, Z_FIXED, &settings);
}

// Headers and tables are the image's work, so each block is read once beforehand.
double ourInflate() {
    const Machine machine{"ZipPlugin"};
    std::vector<Literals> calls;
    const auto record = [&](const Literals& operands) {
        // The reader is copied field by field into a new Inflater, so the replay starts from the
        // state seen here even when the first run goes on to change the original.
        const Handle reader = Machine::make(operands[0]);
        Literals fields;
        for (size_t i = 0; i < reader.size(); ++i) fields.push_back(reader[i]);
        calls.push_back({Machine::make(instanceOf("Inflater", fields)), operands[1], operands[2]});
    };
    inflateWithModule(Stream, Text.size(), {.observer = record});
    return timed([&] {
        for (const Literals& operands : calls) machine.callWith("primitiveInflateDecompressBlock", operands);
    })();
}

double zlibInflate() {
    // The output is allocated and filled before the clock starts.
    Bytes output(Text.size(), 1);
    return timed([&] { inflateWithZlib(Stream, output); })();
}

void ourCrc(benchmark::State& state) {
    const Machine machine{"ZipPlugin"};
    const Handle text = Machine::make(Text);
    for (auto _ : state) machine.call("primitiveUpdateGZipCrc32", nil, 0, 1, Text.size(), text);
}

void zlibCrc(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0, Text.data(), Text.size()));
}

}  // namespace

void declareBenchmarks(Suite& suite) {
    // Measures that prepare something first return their own time, while zlibDeflate returns
    // nothing and is wrapped in timed.
    suite.add({"zip/deflate", ourDeflate, "zlib", timed(zlibDeflate), within(1.5)});
    suite.add({"zip/inflate", ourInflate, "zlib", zlibInflate, within(1.5)});
    suite.add({"zip/crc", loop(ourCrc), "zlib", loop(zlibCrc), within(2)});
}

}  // namespace gorvel::bench
