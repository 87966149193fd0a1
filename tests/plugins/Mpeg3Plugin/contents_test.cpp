/*
 * Checks the text that GenerateToc writes into a string: lines for the times met in the scan and
 * for the regions that jumps in time begin, then a summary. pack() builds streams of known times
 * and sizes, so that whole texts can be compared, while films made by ffmpeg serve for transport
 * and elementary streams. The last test makes a scan run out of memory and then repeats it on the
 * same film.
 */
#include <gmock/gmock.h>

#include "mpeg_test.h"
#include "tests/support/utilities/allocation_limit.h"

namespace gorvel::test {
namespace {

using testing::EndsWith;
using testing::HasSubstr;

// A pack of an MPEG-1 program stream, with one packet of zeros.
std::string pack(uint32_t seconds, int stream, size_t size = 100) {
    // The clock runs at 90 kHz. The fixed 0x21 in the header leaves its top two bits zero, so
    // seconds must not exceed 11930.
    const uint32_t clock = seconds * 90000;
    // The length does not count the 18 bytes up to and including itself.
    const auto length = static_cast<uint32_t>(size - 18);
    const uint32_t header[] = {0,
                               0,
                               1,
                               0xBA,
                               0x21,
                               clock >> 22,
                               clock >> 14 | 1,
                               clock >> 7,
                               clock << 1 | 1,
                               0x80,
                               0,
                               1,
                               0,
                               0,
                               1,
                               static_cast<uint32_t>(stream),
                               length >> 8,
                               length,
                               0x0F};
    // Keeps the low byte of each number, so the shifted ones above need no mask.
    std::string bytes{std::begin(header), std::end(header)};
    bytes.resize(size);
    return bytes;
}

struct MpegContents : MpegTest {
    std::string contentsOf(const std::string& path, int useSearch, bool doStreams,
                           size_t room = 100000) const {
        // If the ending zero were missing, the question marks would show up in the result.
        const Handle text = make(std::string(room, '?'));
        EXPECT_EQ(mpeg("GenerateToc", open(path), useSearch, doStreams, text), nil);
        const std::string all = text.text();
        return all.substr(0, all.find('\0'));
    }
};
GORVEL_RUN_BOTH_WAYS(MpegContents);

TEST_P(MpegContents, AJumpInTimeBeginsARegion) {
    const std::string path =
        store(pack(1, 0xE0) + pack(11, 0xC1) + pack(23, 0xC0) + pack(4, 0xE0) + pack(5, 0xE0));
    // The step from 1 to 11 is ten seconds and begins no region, but the twelve from 11 to 23 do,
    // and so does the step back to 4. A new region starts at the pack before the jump, hence 100
    // and 11.0. In the summary the last one reaches to the end of the file.
    const std::string scan =
        "1.000000 0.000000\n"
        "timecode: 0 0 0.000000 1.000000\n"
        "11.000000 1.000000\n"
        "23.000000 11.000000\n"
        "timecode: 100 200 11.000000 23.000000\n"
        "4.000000 23.000000\n"
        "timecode: 200 300 23.000000 4.000000\n"
        "5.000000 4.000000\n";
    const std::string summary =
        "SIZE: 500\n"
        "PACKETSIZE: 100\n"
        "REGION: 0 0 0.000000 1.000000\n"
        "REGION: 100 200 11.000000 23.000000\n"
        "REGION: 200 500 23.000000 5.000000\n";
    EXPECT_EQ(contentsOf(path, 1, true), scan + "ASTREAM: 0 1\nVSTREAM: 0 1\nASTREAM: 1 1\n" + summary);
    EXPECT_EQ(contentsOf(path, 0, false), scan + summary);
}

TEST_P(MpegContents, ALineThatDoesNotFitIsDroppedWhole) {
    const std::string path = store(pack(1, 0xE0) + pack(2, 0xE0));
    // The first line has 18 characters and needs 19 with the ending zero. With room for 18 it is
    // dropped, yet the shorter size line that comes later still goes in.
    const std::pair<size_t, std::string> cases[] = {
        {0, ""},
        {1, ""},
        {18, "SIZE: 200\n"},
        {19, "1.000000 0.000000\n"},
        {37, "1.000000 0.000000\n2.000000 1.000000\n"},
    };
    for (const auto& [room, expected] : cases) EXPECT_EQ(contentsOf(path, 1, false, room), expected);
}

TEST_P(MpegContents, WithoutSearchOnlyTheFirstMegabyteAndTheEndAreRead) {
    std::string bytes;
    // 32 packs of 0x8000 bytes make a megabyte, so the short scan stops just past it, at 33, while
    // the region's 95 comes from the last pack.
    for (uint32_t second = 0; second < 96; ++second) bytes += pack(second, 0xE0, 0x8000);
    const std::string path = store(bytes);
    const std::string summary = "SIZE: 3145728\nPACKETSIZE: 32768\nREGION: 0 3145728 0.000000 95.000000\n";
    EXPECT_THAT(contentsOf(path, 0, false), EndsWith("\n33.000000 32.000000\n" + summary));
    EXPECT_THAT(contentsOf(path, 1, false), EndsWith("\n95.000000 94.000000\n" + summary));
}

TEST_P(MpegContents, TransportStreamsGoByPacketIdentifierAndElementaryOnesHaveOnlySizes) {
    const auto sizeLine = [](const std::string& path) {
        return "SIZE: " + std::to_string(std::filesystem::file_size(path)) + "\n";
    };
    const std::string transport = shoot(Pictures + Sounds + "-f mpegts");
    EXPECT_THAT(contentsOf(transport, 1, true),
                HasSubstr("\nVSTREAM: 256 1\nASTREAM: 257 1\n" + sizeLine(transport) +
                          "PACKETSIZE: 188\nREGION: 0 0 "));
    const std::string elementary = shoot(Sounds + "-f mp2");
    EXPECT_EQ(contentsOf(elementary, 1, true), sizeLine(elementary) + "PACKETSIZE: 2048\n");
}

TEST_P(MpegContents, AScanThatFindsNoMemoryLeavesTheTextAsItWas) {
    constexpr int Regions = 100;
    std::string bytes;
    // Packs 11 seconds apart each begin a region, so the list of regions has to grow during the
    // scan.
    for (uint32_t i = 0; i < Regions; ++i) bytes += pack(11 * i, 0xE0);
    const Handle film = open(store(bytes));
    const std::string before(1000, '?');
    const Handle text = make(before);
    const Literals operands{nil, film, 1, false, text};
    const auto generate = [&] { return callWith("primitiveMPEG3GenerateToc", operands); };
    EXPECT_TRUE(failsForWantOfMemory(Regions / 2 * 4 * sizeof(double), generate));
    EXPECT_EQ(text, before);
    // The failed scan must leave the film fit to be scanned again.
    EXPECT_EQ(generate(), nil);
    EXPECT_THAT(text.text(), HasSubstr("\ntimecode: "));
}

}  // namespace
}  // namespace gorvel::test
