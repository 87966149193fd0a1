// Asynchronous files on the real program, as Linux sees them.
#include <random>

#include "tests/support/wine/image_test.h"

namespace gorvel::test {
namespace {

using AsyncFileSystem = ImageTest;

// The name completes the primitive's: "Open" calls primitiveAsyncFileOpen.
Expr async(const std::string& name, const auto&... arguments) {
    return named("AsynchFilePlugin", "primitiveAsyncFile" + name, nil, arguments...);
}

TEST_F(AsyncFileSystem, AWriteFollowedAtOnceByCloseOrQuitLosesNothing) {
    constexpr int Piece = 20'000;
    constexpr int Pieces = 200;
    std::vector<uint8_t> contents(Piece * Pieces);
    std::ranges::generate(contents, std::mt19937{14});
    reportOf([&] {
        const Variable data = contents;
        // The pieces share one file, so a write lost at any close would leave a gap. File
        // positions count from 0 but data indices from 1: piece 1 goes to position 20000 and
        // starts at element 20001.
        forRange(0, Pieces - 1, [&](Expr index) {
            const Variable file = async("Open", "closed", true, 0).orStop();
            async("WriteStart", file, index * Piece, data, index * Piece + 1, Piece).orStop();
            async("Close", file).orStop();
        });
        // Never closed, so this write has to be completed by the program's exit.
        async("WriteStart", async("Open", "left open", true, 0), 0, data, 1, data.size()).orStop();
    });
    EXPECT_TRUE(readFile(gorvel / "closed") == contents);
    EXPECT_TRUE(readFile(gorvel / "left open") == contents);
}

TEST_F(AsyncFileSystem, AHandleFromASnapshotIsRefusedAfterTheRestart) {
    writeFile(gorvel / "file", "abc");
    const ExternalSemaphore done = image.addExternalSemaphore();
    const Literals firstRun = reportOf([&] {
        const Variable old = async("Open", "file", false, done.index).orStop();
        // Only the resumed image opens the file here, so the old handle must be refused even while
        // the new process has a file open.
        ifTrue(snapshot(), [] { async("Open", "file", false, 0).orStop(); });
        // After the restart the read does not start and nothing would signal the semaphore, so the
        // wait is skipped.
        ifTrue(!async("ReadStart", old, 0, 10).is(failure), [&] { Expr{done.semaphore}.send("wait"); });
        report(async("ReadResult", old, zeroBytes(10), 1, 10));
    });
    WindowsProcess secondRun = resume();
    EXPECT_EQ(firstRun, Literals{3});
    EXPECT_EQ(finish(secondRun), Literals{failure});
}

}  // namespace
}  // namespace gorvel::test
