// An image that reads or writes a large file, beside a plain loop under the same Wine.
#include "bench/harness/image_time.h"
#include "bench/harness/suite.h"

namespace gorvel::bench {
namespace {

using namespace test;

constexpr int BlockSize = 1 << 16;
constexpr int BlockCount = 1 << 12;

struct Job {
    bool writes;
    int passes;  // over the file: the image's clock counts milliseconds, and one pass in the cache takes few
};

double plainLoop(const std::string& file, Job job) {
    return reportedBy({"wine", windowsProgram("plain_file_loop.exe"), job.writes ? "write" : "read", file,
                       std::to_string(BlockSize), std::to_string(BlockCount), std::to_string(job.passes)})();
}

double imageLoop(const std::string& file, Job job) {
    Image image;
    image.main([&] {
        const Variable record = named("FilePlugin", "primitiveFileOpen", nil, file, true).orStop();
        const Variable block = newObject("ByteArray", BlockSize);
        const auto transfer = [&](Expr) {
            const char* const name = job.writes ? "primitiveFileWrite" : "primitiveFileRead";
            ifTrue(named("FilePlugin", name, nil, record, block, 1, BlockSize) != BlockSize,
                   [] { stop("a short transfer"); });
        };
        reportTimeOf([&] {
            forRange(1, job.passes, [&](Expr) {
                named("FilePlugin", "primitiveFileSetPosition", nil, record, 0).orStop();
                forRange(1, BlockCount, transfer);
            });
        });
    });
    return secondsReportedBy(image);
}

Comparison compare(const std::string& name, Job job) {
    const auto onNewFile = [job](auto side) {
        return [job, side] {
            const ScratchDirectory scratch;
            const std::string file = windowsPath(scratch / "large");
            if (!job.writes) plainLoop(file, {.writes = true, .passes = 1});
            return side(file, job);
        };
    };
    return {name, onNewFile(imageLoop), "plain loop", onNewFile(plainLoop), timesFaster(0.8)};
}

}  // namespace

void declareBenchmarks(Suite& suite) {
    suite.useTestbed();
    suite.add(compare("file/write 256 MB", {.writes = true, .passes = 1}));
    // Writing into cached pages is so quick that it shows what a write costs beyond the system call itself.
    suite.add(compare("file/write 256 MB 8 times over", {.writes = true, .passes = 8}));
    suite.add(compare("file/read 256 MB 8 times over", {.writes = false, .passes = 8}));
}

}  // namespace gorvel::bench
