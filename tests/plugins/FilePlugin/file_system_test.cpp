// Files that an image writes on the real program, as Linux sees them.
#include <sys/stat.h>
#include <utime.h>

#include <fstream>
#include <random>

#include "tests/support/wine/image_test.h"

namespace gorvel::test {
namespace {

using FileSystem = ImageTest;

// Builds a call of the FilePlugin primitive named "primitive" plus the given name, with nil as the
// receiver. The call only takes effect when the image runs it.
Expr file(const std::string& name, const auto&... arguments) {
    return named("FilePlugin", "primitive" + name, nil, arguments...);
}

TEST_F(FileSystem, ACopyMadeInPiecesIsExact) {
    std::vector<uint8_t> contents(1'000'003);
    std::ranges::generate(contents, std::mt19937{5});
    writeFile(gorvel / "source", contents);
    reportOf([] {
        const Variable source = file("FileOpen", "source", false).orStop();
        const Variable target = file("FileOpen", "target", true).orStop();
        const Variable buffer = newObject("ByteArray", 5000);
        whileTrue(!file("FileAtEnd", source), [&] {
            // Elements 8 to 5000 are exactly the 4,993 that the buffer holds from there on. The
            // 1,000,003 bytes take 200 such reads and a last one of 1,403, so the write must use
            // the count that was read.
            const Variable count = file("FileRead", source, buffer, 8, 4993).orStop();
            file("FileWrite", target, buffer, 8, count).orStop();
        });
    });
    EXPECT_TRUE(readFile(gorvel / "target") == contents);
}

TEST_F(FileSystem, ASparseFileGrowsPastFourGigabytes) {
    // Cut to 32 bits, this position would be 1,073,741,831.
    constexpr int64_t Far = (int64_t{5} << 30) + 7;
    std::filesystem::create_directory(gorvel / "folder");
    const Literals answers = reportOf([&] {
        const Variable large = file("FileOpen", "folder\\large", true).orStop();
        file("FileSetPosition", large, Far).orStop();
        file("FileWrite", large, "far away", 1, 8).orStop();
        report(file("FileGetPosition", large));
        file("FileTruncate", large, Far + 3).orStop();
        file("FileClose", large).orStop();
        report(file("FileSize", file("FileOpen", "folder\\large", false)));
        report(file("DirectoryLookup", "folder", 1).at(5));
    });
    ASSERT_EQ(answers.size(), 3U);
    EXPECT_EQ(answers[0].integer(), Far + 8);
    EXPECT_EQ(answers[1].integer(), Far + 3);
    EXPECT_EQ(answers[2].integer(), Far + 3);

    std::ifstream large{gorvel / "folder/large"};
    // Starts at the last byte of the gap, which must read as zero. The expected string needs its
    // length because it begins with a NUL, and reading to the end shows that the truncation left
    // only "far".
    large.seekg(Far - 1);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>{large}, {}), std::string("\0far", 4));
}

TEST_F(FileSystem, AnEntryGivesLocalTimeSince1901) {
    constexpr int64_t SecondsFrom1901To1970 = 2'177'452'800;
    constexpr utimbuf Times{.actime = 1'000'000'000, .modtime = 1'000'000'000};
    std::filesystem::create_directory(gorvel / "folder");
    writeFile(gorvel / "folder/old", "abc");
    ASSERT_EQ(utime((gorvel / "folder/old").c_str(), &Times), 0);
    // The sign in TZ counts hours west, so this zone is nine hours ahead of UTC and the entry must
    // say 1,000,000,000 + 2,177,452,800 + 32,400 = 3,177,485,200.
    launch.environment["TZ"] = "JST-9";

    const Literal entry = reportOf([] { report(file("DirectoryLookup", "folder", 1)); }).at(0);
    // The second field is compared with itself, so it goes unchecked.
    EXPECT_EQ(entry, arrayOf({"old", entry[1], Times.modtime + SecondsFrom1901To1970 + 9 * 3600, false, 3}));
}

TEST_F(FileSystem, ARecordFromASnapshotIsRefusedAfterTheRestart) {
    const Literals firstRun = reportOf([] {
        const Variable old = file("FileOpen", "old", true).orStop();
        // After the restart, this file gets the place in the table that the old one had.
        ifTrue(snapshot(), [] { file("FileOpen", "new", true).orStop(); });
        // Both runs get here. The first writes 3 bytes; the resumed one holds a record of an
        // earlier session, which must fail rather than write into "new".
        report(file("FileWrite", old, "abc", 1, 3));
    });
    WindowsProcess secondRun = resume();
    EXPECT_EQ(firstRun, Literals{3});
    EXPECT_EQ(finish(secondRun), Literals{failure});
    EXPECT_EQ(readTextFile(gorvel / "old"), "abc");
    EXPECT_EQ(readTextFile(gorvel / "new"), "");
}

}  // namespace
}  // namespace gorvel::test
