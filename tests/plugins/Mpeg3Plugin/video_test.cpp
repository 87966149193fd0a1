/*
 * Plays films that ffmpeg encodes from recipes through the plugin's primitives and judges the
 * pictures that come back. With expectSameAsFfmpeg a film is decoded both ways and the frames need
 * only be alike; tests about positions compare frames of the same film exactly. Reading a frame
 * moves the film on, so the order of calls matters. Some films have their headers changed by
 * forEachHeader before they are stored and opened.
 */
#include <random>

#include "color_model.h"
#include "mpeg_test.h"

namespace gorvel::test {
namespace {

using namespace std::string_view_literals;
using Frames = std::vector<std::vector<uint32_t>>;

constexpr double CloseEnough = 45;  // decibels

const std::string WithBetweens = "-g 7 -bf 2 -q:v 3 ";

constexpr auto SequenceHeader = "\0\0\1\xB3"sv;
constexpr auto SequenceExtension = "\0\0\1\xB5\x14"sv;
constexpr auto GroupHeader = "\0\0\1\xB8"sv;
// The 8 marks a picture coding extension and the F after it an unused forward motion range, so
// this matches intra pictures only; the tests that search for it encode with -g 1.
constexpr auto CodingExtension = "\0\0\1\xB5\x8F"sv;

// Hands change a pointer to the first zero of a start code, so header[4] is the first byte after
// it. The search resumes one byte further on, so change may overwrite the start code itself.
void forEachHeader(std::string& bytes, std::string_view start, const auto& change) {
    size_t count = 0;
    for (size_t at = 0; (at = bytes.find(start, at)) != std::string::npos; ++at) change(&bytes[at], count++);
}

struct MpegVideo : MpegTest {
    Frames readToEnd(const Handle& film, int stream = 0) const {
        Frames frames;
        while (mpeg("EndOfVideo", film, stream) == false) frames.push_back(readFrame(film, stream));
        return frames;
    }

    void expectSameAsFfmpeg(const std::string& path, int stream = 0, size_t rowsToAChromaRow = 2) const {
        const Handle film = open(path);
        const Frames frames = readToEnd(film, stream);
        const std::string planes = planesOf(path, stream);
        // A frame read has one word for each pixel, while ffmpeg gives a byte of luma for each and
        // two chroma planes of half the width. For 32 by 48 pixels that makes 1536 + 768 = 2304
        // bytes in 4:2:0 and 3072 in 4:2:2.
        const size_t frameSize = frames.at(0).size() + frames[0].size() / rowsToAChromaRow;
        ASSERT_EQ(frames.size() * frameSize, planes.size());
        EXPECT_EQ(mpeg("VideoFrames", film, stream), static_cast<double>(frames.size()));
        const auto width = static_cast<size_t>(mpeg("VideoWidth", film, stream).integer());
        for (size_t i = 0; i < frames.size(); ++i) {
            const auto expected = std::string_view{planes}.substr(i * frameSize);
            EXPECT_GT(likeness(frames[i], expected, width, rowsToAChromaRow), CloseEnough) << "frame " << i;
        }
    }
};
GORVEL_RUN_BOTH_WAYS(MpegVideo);

TEST_P(MpegVideo, EveryFrameIsCloseToFfmpegs) {
    // The closed groups of +cgop need the huge -sc_threshold, which silences ffmpeg's scene
    // detection.
    const std::string recipes[] = {
        Pictures + "-c:v mpeg1video -f mpeg1video",
        Pictures + WithBetweens + "-f mpeg2video",
        Pictures + Sounds + WithBetweens + "-c:v mpeg1video -f mpeg",
        Pictures + Sounds + WithBetweens + "-flags +ildct+ilme -alternate_scan 1 -intra_vlc 1 -f vob",
        Pictures + Sounds + WithBetweens + "-flags +cgop -sc_threshold 1000000000 -f mpegts",
        Pictures + WithBetweens + "-mpegts_m2ts_mode 1 -f mpegts",
        // Each picture has several hundred slices, and each pack holds far more than one packet.
        "-f lavfi -i testsrc2=s=352x288:d=0.12,noise=alls=40 -q:v 2 -ps 1 -c:v mpeg1video -f mpeg",
    };
    for (const auto& recipe : recipes) {
        SCOPED_TRACE(recipe);
        expectSameAsFfmpeg(shoot(recipe));
    }
    expectSameAsFfmpeg(shoot(Pictures + WithBetweens + "-pix_fmt yuv422p -f mpeg2video"), 0, 1);
}

TEST_P(MpegVideo, AStreamCutFromALongerOneBeginsWithItsFirstWholePicture) {
    const std::string whole = ffmpeg(Pictures + WithBetweens + "-f mpeg2video");
    // Searching from 1 passes over the header at the very start. B pictures shown ahead of the
    // first intra picture after the cut may refer to what was cut off, and have to be left out.
    expectSameAsFfmpeg(store(whole.substr(whole.find(SequenceHeader, 1))));
}

TEST_P(MpegVideo, StreamsOfOneFileAreIndependent) {
    const std::string path =
        shoot(Pictures + "-f lavfi -i testsrc=s=32x48:r=15:d=1 -map 0 -map 1 -pix_fmt yuv420p -f mpegts");
    const Handle film = open(path);
    EXPECT_EQ(mpeg("TotalVStreams", film), 2);
    EXPECT_EQ(mpeg("HasAudio", film), false);
    EXPECT_EQ(mpeg("FrameRate", film, 0), 25.0);
    EXPECT_EQ(mpeg("FrameRate", film, 1), 15.0);
    EXPECT_EQ(mpeg("VideoHeight", film, 1), 48);
    EXPECT_EQ(mpeg("DropFrames", film, 3, 1), 0);
    EXPECT_EQ(mpeg("GetFrame", film, 0), 0.0);
    // Three frames at 15 a second make 0.2 seconds, so the time follows stream 1 although stream 0
    // has not moved.
    EXPECT_EQ(mpeg("GetTime", film), 0.2);
    expectSameAsFfmpeg(path, 1);
}

TEST_P(MpegVideo, AnyFrameReachedInAnyWayIsTheOnePlayedInTurn) {
    // These are large enough that a seek has to go back to the file.
    const std::string noisy =
        "-f lavfi -i testsrc2=s=176x144:d=1.2,noise=alls=90:allf=t -g 7 -bf 2 -q:v 1 -qmin 1 ";
    for (const std::string format : {"mpeg", "mpegts", "mpeg2video"}) {
        const Handle film = open(shoot(noisy + "-f " + format));
        const Frames frames = readToEnd(film);
        ASSERT_EQ(frames.size(), 30U);
        std::mt19937 random;
        for (int step = 0; step < 20; ++step) {
            // At most 25, so that frame + 4 is still within the 30 frames.
            const size_t frame = random() % 26;
            // The fraction is cut off, not rounded. From 10.9 the film goes to 10, a reading takes
            // it to 11, PreviousFrame back to 10, the next reading to 11 and three dropped frames
            // to 14.
            EXPECT_EQ(mpeg("SetFrame", film, static_cast<double>(frame) + 0.9, 0), 0);
            EXPECT_TRUE(readFrame(film) == frames[frame]) << format << frame;
            EXPECT_EQ(mpeg("PreviousFrame", film, 0), 0);
            EXPECT_TRUE(readFrame(film) == frames[frame]) << format << frame;
            EXPECT_EQ(mpeg("DropFrames", film, 3, 0), 0);
            EXPECT_EQ(mpeg("GetFrame", film, 0), static_cast<double>(frame + 4));
            EXPECT_TRUE(readFrame(film) == frames[frame + 4]) << format << frame;
        }
    }
}

TEST_P(MpegVideo, PositionsStopAtTheEnds) {
    const Handle film = open(shoot(Pictures + "-f mpeg1video"));
    EXPECT_EQ(mpeg("SetFrame", film, -5.0, 0), 0);
    EXPECT_EQ(mpeg("PreviousFrame", film, 0), 1);
    EXPECT_EQ(mpeg("DropFrames", film, -2, 0), 0);
    EXPECT_EQ(mpeg("GetFrame", film, 0), 0.0);
    EXPECT_EQ(mpeg("DropFrames", film, 31, 0), 1);
    EXPECT_TRUE(readFrame(film).empty());
    EXPECT_EQ(mpeg("GetFrame", film, 0), 30.0);
    EXPECT_EQ(mpeg("TellPercentage", film), 1.0);
}

TEST_P(MpegVideo, AFractionMovesPicturesAndSoundToTheSameMoment) {
    const Handle film = open(shoot(Pictures + Sounds + "-ar 48000 -f mpeg"));
    const std::pair<double, double> framesAtFractions[] = {{0.5, 15}, {1, 30}, {0, 0}};
    for (const auto& [fraction, frame] : framesAtFractions) {
        EXPECT_EQ(mpeg("SeekPercentage", film, fraction), 0);
        EXPECT_EQ(mpeg("GetFrame", film, 0), frame);
        EXPECT_EQ(mpeg("GetSample", film, 0), frame * 48000 / 25);
        EXPECT_DOUBLE_EQ(mpeg("TellPercentage", film).floatValue(), fraction);
        EXPECT_DOUBLE_EQ(mpeg("GetTime", film).floatValue(), frame / 25);
        EXPECT_EQ(mpeg("EndOfVideo", film, 0), fraction == 1);
        EXPECT_EQ(mpeg("EndOfAudio", film, 0), fraction == 1);
    }
}

TEST_P(MpegVideo, SoundThatHasEndedLeavesTheTimeToThePictures) {
    const Handle film = open(shoot(Pictures + "-f lavfi -i sine=d=0.2 -f mpeg"));
    mpeg("SeekPercentage", film, 0.5);
    // The pictures stand at 15 / 25 = 0.6 seconds, past the 0.2 seconds of sound; this empty
    // reading must not pull the time back.
    EXPECT_TRUE(readAudio(film, 0, 1000).empty());
    EXPECT_DOUBLE_EQ(mpeg("TellPercentage", film).floatValue(), 0.5);
    EXPECT_DOUBLE_EQ(mpeg("GetTime", film).floatValue(), 0.6);
}

// ffmpeg writes neither repeated fields nor field pictures, so these two change the headers that it writes.
TEST_P(MpegVideo, RepeatedFieldsAddFrames) {
    std::string bytes = ffmpeg(Pictures + "-g 1 -flags +ildct -f mpeg2video");
    const Frames frames = readToEnd(open(store(bytes)));
    forEachHeader(bytes, CodingExtension, [](char* header, size_t picture) {
        // This bit is repeat_first_field, which makes a picture last three fields rather than two.
        if (picture % 2 == 0) header[7] |= 2;
    });
    const Frames pulledDown = readToEnd(open(store(bytes)));
    // Fifteen pictures of three fields and fifteen of two make 75 fields, or 38 frames with the
    // last one filled up. Frame i shows the picture that covers field 2i: picture 0 has fields 0
    // to 2 and so fills frames 0 and 1, and field 4 belongs to picture 1.
    ASSERT_EQ(pulledDown.size(), 38U);
    const size_t shown[] = {0, 0, 1, 2, 3, 4, 4, 5};
    for (size_t i = 0; i < std::size(shown); ++i) EXPECT_TRUE(pulledDown[i] == frames[shown[i]]) << i;
}

TEST_P(MpegVideo, TwoFieldPicturesMakeOneFrame) {
    std::string bytes = ffmpeg(Pictures + "-s 72x32 -g 1 -f mpeg2video");
    // Decoders skip user data, so no later sequence or group header comes between the two fields
    // of a frame.
    const auto keepOnlyTheFirst = [](char* header, size_t count) {
        if (count > 0) header[3] = '\xB2';  // now user data
    };
    for (const auto start : {SequenceHeader, SequenceExtension, GroupHeader})
        forEachHeader(bytes, start, keepOnlyTheFirst);
    bytes[bytes.find(SequenceHeader) + 6] = 64;      // twice the height
    bytes[bytes.find(SequenceExtension) + 5] &= ~8;  // interlaced
    forEachHeader(bytes, CodingExtension, [](char* header, size_t picture) {
        // Structure 1 is a top field and 2 a bottom field. Pictures 0 and 1 become top and bottom,
        // 2 and 3 bottom and top, so both orders occur.
        const size_t bottomFirst = picture / 2 % 2;
        header[6] = static_cast<char>(0xF1 + (picture + bottomFirst) % 2);
        // Clears the flags that describe whole progressive frames, which a field picture may not
        // carry.
        header[7] = header[8] = 0;
    });
    expectSameAsFfmpeg(store(bytes));
}

TEST_P(MpegVideo, TheArgumentsChooseCropScaleModelAndPitch) {
    const Handle film = open(shoot(Pictures + "-f mpeg1video"));
    const auto whole = readFrame(film);
    mpeg("PreviousFrame", film, 0);
    const Handle bits = make(zeroWords(9 * 12 + 10));  // the last row needs no padding
    EXPECT_EQ(mpeg("ReadFrame", film, bits, 32, 8, 20, 30, 10, 10, Form32Model, 0, 48), 0);
    const auto pixels = bits.elements<uint32_t>();
    // A row takes 48 bytes, or 12 words, of which the last 2 must stay zero. The crop shrinks by 2
    // across and 3 down, so word 13, at row 1 and column 1, comes from row 11 and column 34.
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(pixels[i], i % 12 < 10 ? whole[(8 + i / 12 * 3) * 72 + 32 + i % 12 * 2] : 0) << i;
}

TEST_P(MpegVideo, AFrameThatWouldLeaveThePictureOrTheBitmapIsRefused) {
    const Handle film = open(shoot(Pictures + "-f mpeg1video"));
    const Handle bits = make(zeroWords(16));
    // The 16 words hold exactly four rows of 16 bytes. With a pitch of 1 << 29 the ninth row would
    // begin at 2^32, which 32-bit arithmetic would wrap to 0 and so seem to fit.
    const int requests[][8] = {
        // the crop, the output size, the model, the bytes of a row
        {-1, 0, 4, 4, 4, 4, 13, 16}, {0, -1, 4, 4, 4, 4, 13, 16},     {69, 0, 4, 4, 4, 4, 13, 16},
        {0, 53, 4, 4, 4, 4, 13, 16}, {0, 0, 0, 4, 4, 4, 13, 16},      {0, 0, 4, 0, 4, 4, 13, 16},
        {0, 0, 4, 4, 0, 4, 13, 16},  {0, 0, 4, 4, 4, 0, 13, 16},      {0, 0, 4, 4, 4, 5, 13, 16},
        {0, 0, 4, 4, 5, 2, 13, 16},  {0, 0, 4, 4, 4, 4, 13, -16},     {0, 0, 4, 4, 4, 4, 5, 16},
        {0, 0, 4, 4, 7, 4, 16, 14},  {0, 0, 4, 4, 4, 9, 13, 1 << 29}, {0, 0, 4, 4, 4, 4, 18, 16},
        {0, 0, 4, 4, 4, 4, -1, 16},
    };
    for (const auto& r : requests)
        EXPECT_EQ(mpeg("ReadFrame", film, bits, r[0], r[1], r[2], r[3], r[4], r[5], r[6], 0, r[7]), failure)
            << &r - requests;
    EXPECT_EQ(mpeg("GetFrame", film, 0), 0.0);
    EXPECT_EQ(bits, zeroWords(16));
}

}  // namespace
}  // namespace gorvel::test
