/*
 * Has ffmpeg make films, reads their sound through the plugin and compares it with ffmpeg's
 * decoding, or, after a seek, with what the plugin gave when it read straight through. The other
 * tests take the edges of a stream: silence past its end, rubbish between frames and a layer that
 * is refused.
 */
#include <random>

#include "mpeg_test.h"

namespace gorvel::test {
namespace {

using Samples = std::vector<int16_t>;

// Two decoders may round differently, so 16-bit samples may be this far apart.
constexpr int CloseEnough = 3;

const std::string Layer3 = "-c:a libmp3lame ";

int greatestDifference(const Samples& ours, const Samples& theirs) {
    int greatest = 0;
    // Goes by the length of theirs, and at() throws where ours is shorter, so missing samples
    // cannot pass as close.
    for (size_t i = 0; i < theirs.size(); ++i)
        greatest = std::max(greatest, std::abs(ours.at(i) - theirs[i]));
    return greatest;
}

struct MpegAudio : MpegTest {};
GORVEL_RUN_BOTH_WAYS(MpegAudio);

TEST_P(MpegAudio, EverySampleIsCloseToFfmpegs) {
    const struct {
        std::string recipe;
        int channels;
        int rate;
        int stream = 0;
    } cases[] = {
        {Sounds + "-f mp2", 2, 44100},
        {Sounds + "-ac 1 -ar 16000 -b:a 32k -f mp2", 1, 16000},
        {Sounds + Layer3 + "-b:a 320k -metadata title=tagged -f mp3", 2, 44100},
        {Sounds + Layer3 + "-ar 22050 -q:a 4 -f mp3", 2, 22050},
        {Sounds + Layer3 + "-ac 1 -ar 8000 -f mp3", 1, 8000},
        {Pictures + Sounds + "-ar 48000 -f vob", 2, 48000},
        {Pictures + Sounds + Layer3 + "-f mpegts", 2, 44100},
        {Sounds + "-map 0 -map 0 -ar:1 32000 -f mpeg", 2, 32000, 1},
    };
    for (const auto& [recipe, channels, rate, stream] : cases) {
        SCOPED_TRACE(recipe);
        const std::string path = shoot(recipe);
        const Handle film = open(path);
        EXPECT_EQ(mpeg("TotalAStreams", film), stream + 1);
        EXPECT_EQ(mpeg("AudioChannels", film, stream), channels);
        EXPECT_EQ(mpeg("SampleRate", film, stream), rate);
        const Samples first = samplesOf(path, 0, stream);
        const Samples last = samplesOf(path, channels - 1, stream);
        EXPECT_EQ(mpeg("AudioSamples", film, stream), static_cast<double>(first.size()));
        EXPECT_EQ(mpeg("EndOfAudio", film, stream), false);
        EXPECT_LE(greatestDifference(readAudio(film, 0, first.size(), stream), first), CloseEnough);
        // Channel 5 is past the last one and gives the last. The re-read covers the stretch just
        // read, so the stream is still at its end afterwards.
        EXPECT_LE(greatestDifference(readAudio(film, 5, last.size(), stream, "ReReadAudio"), last),
                  CloseEnough);
        EXPECT_EQ(mpeg("EndOfAudio", film, stream), true);
    }
}

TEST_P(MpegAudio, SamplesAfterASeekAreThosePlayedInTurn) {
    const std::string longSound = Sounds + "-af aloop=3:52920 ";
    for (const auto& recipe : {longSound + "-f mpeg", longSound + Layer3 + "-b:a 32k -ar 44100 -f mpegts",
                               longSound + Layer3 + "-ar 24000 -f mp3"}) {
        const Handle film = open(shoot(recipe));
        const auto length = static_cast<size_t>(mpeg("AudioSamples", film, 0).floatValue());
        const Samples all = readAudio(film, 1, length);
        std::mt19937 random;
        for (int step = 0; step < 8; ++step) {
            const size_t start = random() % (length - 3000);
            // The half is dropped, so reading begins at start itself.
            EXPECT_EQ(mpeg("SetSample", film, static_cast<double>(start) + 0.5, 0), 0);
            readAudio(film, 0, 1000);
            Samples pieces = readAudio(film, 1, 1000, 0, "ReReadAudio");
            std::ranges::copy(readAudio(film, 1, 2000), std::back_inserter(pieces));
            // This is exact even for layer 3, where a frame may use bits stored in earlier frames,
            // so a seek has to take those in too. The 3000 samples are 1000 read again for channel
            // 1 and the 2000 that follow.
            EXPECT_TRUE(std::ranges::equal(pieces, std::span{all}.subspan(start, 3000))) << recipe << start;
            EXPECT_EQ(mpeg("GetSample", film, 0), static_cast<double>(start + 3000));
        }
    }
    EXPECT_EQ(capturedOutput(), "");
}

TEST_P(MpegAudio, SilenceFollowsTheEnd) {
    const Handle film = open(shoot(Sounds + "-f mp2"));
    // Two samples are left, so the last two of the four read are silence.
    mpeg("SetSample", film, mpeg("AudioSamples", film, 0).floatValue() - 2, 0);
    const Samples samples = readAudio(film, 0, 4);
    EXPECT_NE(samples.at(1), 0);
    EXPECT_EQ(samples.at(2), 0);
    const Handle buffer = make(Samples{7, 7, 7, 7});
    EXPECT_EQ(mpeg("ReadAudio", film, buffer, 0, 3, 0), 1);
    EXPECT_EQ(buffer, (Samples{0, 0, 0, 7}));
}

TEST_P(MpegAudio, RubbishBetweenFramesIsPassedOver) {
    const std::string sound = ffmpeg(Sounds + "-f mp2");
    const double length = mpeg("AudioSamples", open(store(sound)), 0).floatValue();
    // A real header with next to nothing of its frame behind it, which must not be counted as a
    // frame.
    const std::string falseHeader = "rubbish" + sound.substr(0, 10);
    EXPECT_EQ(mpeg("AudioSamples", open(store(sound + falseHeader + sound)), 0), 2 * length);
}

TEST_P(MpegAudio, LayerOneIsRefusedWithAMessage) {
    std::string frame = "\xFF\xFF\x18\xC0";  // 32 kbit/s at 32 kHz
    // A layer 1 frame has 384 samples, which is 12 ms at 32 kHz and so 48 bytes at 32 kbit/s.
    frame.resize(48);
    EXPECT_EQ(open(store(frame + frame + frame)), zeroBytes(4));
    EXPECT_EQ(capturedOutput(), "mpeg3audio_new: layer 1 not supported\n");
}

}  // namespace
}  // namespace gorvel::test
