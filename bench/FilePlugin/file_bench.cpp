// An image that reads or writes a large file, beside a plain loop under the same Wine.
#include "bench/harness/image_time.h"
#include "bench/harness/suite.h"

namespace gorvel::bench {
namespace {

using namespace test;

constexpr int BlockSize = 1 << 16;
constexpr int BlockCount = 1 << 11;
// The image's clock counts milliseconds, and one pass takes only a few.
constexpr int PassCount = 16;

double plainLoop(const std::string& file, bool writes) {
    return reportedBy({"wine", windowsProgram("plain_file_loop.exe"), writes ? "write" : "read", file,
                       std::to_string(BlockSize), std::to_string(BlockCount), std::to_string(PassCount)})();
}

double imageLoop(const std::string& file, bool writes) {
    Image image;
    image.main([&] {
        const Variable record = named("FilePlugin", "primitiveFileOpen", nil, file, true).orStop();
        const Variable block = newObject("ByteArray", BlockSize);
        const char* const transfer = writes ? "primitiveFileWrite" : "primitiveFileRead";
        reportTimeOf([&] {
            forRange(0, BlockCount * PassCount - 1, [&](Expr index) {
                ifTrue(index % BlockCount == 0,
                       [&] { named("FilePlugin", "primitiveFileSetPosition", nil, record, 0).orStop(); });
                ifTrue(named("FilePlugin", transfer, nil, record, block, 1, BlockSize) != BlockSize,
                       [] { stop("a short transfer"); });
            });
        });
    });
    return secondsReportedBy(image);
}

Measure onFreshFile(double (*side)(const std::string&, bool), bool writes) {
    return [=] {
        const ScratchDirectory scratch;
        const std::string file = windowsPath(scratch / "large");
        if (!writes) plainLoop(file, true);
        return side(file, writes);
    };
}

}  // namespace

void declareBenchmarks(Suite& suite) {
    suite.useTestbed();
    for (const bool writes : {true, false})
        suite.add({writes ? "file/write 2 GB" : "file/read 2 GB", onFreshFile(imageLoop, writes),
                   "plain loop", onFreshFile(plainLoop, writes), timesFaster(0.8)});
}

}  // namespace gorvel::bench
