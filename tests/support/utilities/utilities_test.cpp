// Other tests lean on these utilities to notice failure, so their own failures must be loud.
#include <gtest/gtest.h>

#include <csignal>

#include "tests/support/utilities/files.h"
#include "tests/support/utilities/png.h"
#include "tests/support/utilities/process.h"

namespace gorvel::test {
namespace {

// Checks the process helpers on bulk data, failing tools and a time limit, then has ImageMagick
// decode a PNG that writePng made and compares the bytes.
TEST(Tools, LargeBinaryDataPassesThrough) {
    std::string data(1 << 20, 0);
    // Since 7 is odd, the pattern runs through all 256 byte values, zero and newline among them,
    // before it repeats.
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7);
    EXPECT_TRUE(runTool({"cat"}, data) == data);
}

TEST(Tools, AMissingOrFailingToolFailsTheTest) {
    EXPECT_THROW(runTool({"no-such-tool"}), std::runtime_error);
    EXPECT_THROW(runTool({"false"}), std::runtime_error);
    EXPECT_THROW(Process{{"true"}}.readLine(), std::runtime_error);
}

TEST(Tools, AProgramThatOverrunsItsLimitIsEnded) {
    pid_t id = 0;
    {
        Process sleeper{{"sleep", "1000"}};
        id = sleeper.id();
        EXPECT_THROW(sleeper.wait(TimeLimit{20}), std::runtime_error);
    }
    // Signal 0 delivers nothing and only looks the process up, so failure means it is gone.
    EXPECT_NE(kill(id, 0), 0);
}

TEST(Png, ImageMagickReadsTheSamePixels) {
    constexpr int Width = 201;
    constexpr int Height = 150;
    std::vector<uint32_t> pixels;
    std::string expected;
    for (uint32_t i = 0; i < Width * Height; ++i) {
        // The product wraps at 32 bits: i = 1 gives 0x9E3779B1, expected as the bytes 37 79 B1
        // without the top one.
        const uint32_t pixel = pixels.emplace_back(i * 2654435761u);
        expected += {char(pixel >> 16), char(pixel >> 8), char(pixel)};
    }
    const ScratchDirectory scratch;
    writePng(scratch / "picture.png", pixels, Width, Height);
    EXPECT_TRUE(runTool({"convert", "-regard-warnings", scratch / "picture.png", "rgb:-"}) == expected);
}

}  // namespace
}  // namespace gorvel::test
