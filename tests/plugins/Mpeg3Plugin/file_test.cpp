/*
 * Tests how films open, read, fail and close through the primitives, and how the picture and audio
 * indexes recover when memory runs out. The cases built on MpegFiles each get a new small film;
 * the index test goes straight to the index classes, with streams whose bytes it has rearranged.
 * The memory tests compare a run that was refused memory and then asked again with one that was
 * refused nothing.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <optional>
#include <random>

#include "mpeg_test.h"
#include "plugins/Mpeg3Plugin/audio_index.h"
#include "plugins/Mpeg3Plugin/picture_index.h"
#include "tests/support/utilities/allocation_limit.h"

namespace gorvel::test {
namespace {

// GoogleTest builds the fixture anew for each test, so a test may overwrite or remove the film at
// path. Shooting it in a member initializer works because the FilmStudio base is constructed
// before the members.
struct MpegFiles : MpegTest {
    const Literal noFile = zeroBytes(4);
    const std::string path = shoot(Pictures + Sounds + "-f mpeg");

    // Passes a string as the receiver where mpeg passes nil, so that a primitive answering its
    // receiver can be told from one that answers nil or a number.
    Handle callOn(const Literal& film, const std::string& name, Literals operands) const {
        operands.insert(operands.begin(), {"receiver", film});
        return callWith("primitiveMPEG3" + name, operands);
    }
};
GORVEL_RUN_BOTH_WAYS(MpegFiles);

TEST_P(MpegFiles, AreKnownByTheirFirstBytes) {
    // A table of contents is known by its first bytes alone, but opens only if the file it names
    // exists and is not itself a table of contents. The text beginning with G starts with 0x47,
    // the sync byte of a transport stream, and must still be turned down. A path of 1023 letters
    // merely names nothing and answers false, whereas 1024 letters make the primitive fail.
    const struct {
        std::string path;
        bool hasSignature;
        bool opens;
    } cases[] = {
        {path, true, true},
        {store("TOCVERSION 2\nPATH: " + path + "\r\nSIZE: 1\n"), true, true},
        {store("TOCVERSION 2\nPATH: " + path + "-missing\n"), true, false},
        {store("TOCVERSION 2\n"), true, false},
        {store("TOCVERSION 2\nPATH: " + store("TOCVERSION 2\nPATH: " + path)), true, false},
        {store("GIF89a begins as a transport stream does"), false, false},
        {shoot(Sounds + "-c:a mp2 -f wav"), true, true},
        {shoot(Pictures + Sounds + "-f avi"), false, false},
        {store("TOC and a binary index"), false, false},
        {store("plain text"), false, false},
        {store(""), false, false},
        {path + "-missing", false, false},
        {std::filesystem::path{path}.parent_path(), false, false},
        {std::string(1023, 'a'), false, false},
    };
    for (const auto& [file, hasSignature, opens] : cases) {
        EXPECT_EQ(mpeg("CheckSig", file), hasSignature) << file;
        EXPECT_EQ(open(file) != noFile, opens) << file;
    }
}

TEST_P(MpegFiles, ThatFindNoMemoryFailToOpenOrToBeRead) {
    // 7999 bytes, one less than 4000 two-byte entries take; 4000 is also the output width that
    // readWide asks for.
    constexpr size_t Limit = 4000 * sizeof(uint16_t) - 1;
    const Literals opening{nil, make(path)};
    const auto readWide = [&](const Handle& film, const Handle& bits) {
        return callWith("primitiveMPEG3ReadFrame",
                        {nil, film, bits, 0, 0, 72, 56, 4000, 1, Form32Model, 0, 4 * 4000});
    };
    const Handle film = open(path);
    const Handle bits = make(zeroWords(4000));
    EXPECT_TRUE(failsForWantOfMemory(Limit, [&] { return callWith("primitiveMPEG3Open", opening); }));
    EXPECT_TRUE(failsForWantOfMemory(Limit, [&] { return readWide(film, bits); }));
    // A refused read must leave the bitmap and the position alone. Had it moved on, the repeat
    // below would show the second frame and differ from neverRefused.
    EXPECT_EQ(bits, zeroWords(4000));
    EXPECT_EQ(mpeg("GetFrame", film, 0), 0.0);
    EXPECT_NE(callWith("primitiveMPEG3Open", opening), noFile);
    EXPECT_EQ(readWide(film, bits), 0);
    const Handle neverRefused = make(zeroWords(4000));
    EXPECT_EQ(readWide(open(path), neverRefused), 0);
    EXPECT_EQ(bits, neverRefused.literal());
}

struct Played {
    std::vector<std::vector<uint32_t>> frames;
    std::vector<int16_t> sound;
    double length = 0;
};

// Every question is asked first under the limit, and again without it if it failed: a film that was refused
// shows what one that never was shows, wherever the refusal came. Counting the frames first, under the limit,
// stops the index part-way; reading without, the first frame has to fill the stream's window.
TEST_P(MpegFiles, ThatFindNoMemoryPartWayAreLeftAsTheyWere) {
    constexpr int Samples = 5000;
    // Summed over all runs by ask. It has to end above zero, since limits that never refused
    // anything would let this test pass without testing.
    size_t refusals = 0;
    const auto ask = [&](size_t limit, const auto& question) {
        const auto [answer, refused] = underAllocationLimit(limit, question);
        refusals += refused;
        if (!answer.failed()) return answer;
        // A failure without a refusal has some other cause, which repeating the question could
        // hide.
        EXPECT_GT(refused, 0U);
        return question();
    };
    const auto play = [&](const std::string& film, size_t limit, bool countsFirst) {
        const Handle handle = open(film);
        Played played;
        if (countsFirst) ask(limit, [&] { return mpeg("VideoFrames", handle, 0); });
        const int64_t width = mpeg("VideoWidth", handle, 0).integer();
        const int64_t height = mpeg("VideoHeight", handle, 0).integer();
        while (mpeg("EndOfVideo", handle, 0) == false) {
            // A new zeroed bitmap for each frame keeps the pixels of the previous one from passing
            // for a decoded picture.
            const Handle bits = make(zeroWords(static_cast<size_t>(width * height)));
            const auto readFrame = [&] {
                return mpeg("ReadFrame", handle, bits, 0, 0, width, height, width, height, Form32Model, 0,
                            4 * width);
            };
            EXPECT_EQ(ask(limit, readFrame), 0);
            played.frames.push_back(bits.elements<uint32_t>());
        }
        while (mpeg("EndOfAudio", handle, 0) == false) {
            const Handle buffer = make(zeroWords(Samples / 2));
            ask(limit, [&] { return mpeg("ReadAudio", handle, buffer, 0, Samples, 0); });
            const auto samples = buffer.elements<int16_t>();
            played.sound.insert(played.sound.end(), samples.begin(), samples.end());
        }
        // Asked last and without a limit, so it shows whether the index ended complete after the
        // refusals.
        played.length = mpeg("VideoFrames", handle, 0).floatValue();
        return played;
    };

    // The pictures of a small grey film, a shade lighter each, take less room than their entries in the
    // index.
    const std::string films[] = {
        shoot(Pictures + Sounds + "-g 7 -bf 2 -f mpeg"),
        shoot("-f lavfi -i color=s=16x16:r=25:d=8,geq=lum=mod(N*7\\,220)+16:cb=128:cr=128 -g 250 -bf 2 "
              "-f mpeg1video")};
    for (const std::string& film : films) {
        const Played neverRefused = play(film, SIZE_MAX, false);
        for (const size_t limit : {1 << 10, 1 << 12, 1 << 13, 1 << 16}) {
            for (const bool countsFirst : {true, false}) {
                SCOPED_TRACE(testing::Message()
                             << film << " under " << limit << (countsFirst ? ", counted" : ""));
                const Played played = play(film, limit, countsFirst);
                EXPECT_EQ(played.length, neverRefused.length);
                EXPECT_EQ(played.frames.size(), neverRefused.frames.size());
                // Gives the number of the first frame that differs, say 12; if none does, mismatch
                // stops at the end and the result equals the frame count.
                EXPECT_EQ(
                    std::ranges::mismatch(played.frames, neverRefused.frames).in1 - played.frames.begin(),
                    std::ssize(neverRefused.frames))
                    << "the first frame that differs";
                EXPECT_TRUE(played.sound == neverRefused.sound);
            }
        }
    }
    EXPECT_GT(refusals, 0U);

    // Reading the same samples again moves back only if it succeeds. Counted first, the frames are in the
    // stream's window, and only the decoded ones find no room.
    const Handle handle = open(films[0]);
    EXPECT_GT(mpeg("AudioSamples", handle, 0).floatValue(), 20000);
    EXPECT_EQ(mpeg("SetSample", handle, 20000.0, 0), 0);
    const Handle buffer = make(zeroWords(10000));
    EXPECT_TRUE(
        failsForWantOfMemory(1 << 12, [&] { return mpeg("ReReadAudio", handle, buffer, 0, 20000, 0); }));
    EXPECT_EQ(mpeg("GetSample", handle, 0), 20000.0);
}

// Where the data of each frame lies and, for a picture, the first and last picture that it needs.
using IndexEntries = std::vector<std::array<int64_t, 4>>;

IndexEntries entriesOf(mpeg::PictureIndex& index) {
    IndexEntries entries;
    for (int64_t frame = 0; frame < index.countFramesUpTo(INT64_MAX); ++frame) {
        const mpeg::CodedPicture& picture = index.picture(index.pictureOfFrame(frame));
        entries.push_back({picture.data.offset, static_cast<int64_t>(picture.data.size), picture.firstNeeded,
                           picture.lastNeeded});
    }
    return entries;
}

// The two zeros stand where a picture has its needed pictures, so that both kinds of index share
// one entry type.
IndexEntries entriesOf(mpeg::AudioIndex& index) {
    IndexEntries entries;
    for (int64_t frame = 0; frame < index.countFramesUpTo(INT64_MAX); ++frame)
        entries.push_back({index.frame(frame).offset, static_cast<int64_t>(index.frame(frame).size), 0, 0});
    return entries;
}

// Refuses the first request of one count, the second of a fresh one, and so on, until a count ends
// before it reaches the chosen request. If counting makes 12 requests, 1 to 12 are refused in turn
// and 13 ends the loop.
template <class Index>
void expectEveryRefusalUndone(const std::string& path, mpeg::Medium medium) {
    const mpeg::Source source = mpeg::findSource(path).value();
    // Zero refuses nothing and gives the reference. An empty answer means that counting made fewer
    // requests than refusedRequest. Stream and index are new each time, so nothing carries over
    // from the previous refusal.
    const auto countOnce = [&](size_t refusedRequest) -> std::optional<IndexEntries> {
        mpeg::ElementaryStream stream{source, {medium, 0}};
        Index index{stream};
        const auto counting = [&] {
            // The exception ends here while the index lives on, so that entriesOf can ask the same
            // object again without a refusal.
            try {
                return index.countFramesUpTo(INT64_MAX) > 0;
            } catch (const std::bad_alloc&) {
                return false;
            }
        };
        if (refusedRequest > 0 && refusingRequest(refusedRequest, counting).refusals == 0) return {};
        return entriesOf(index);
    };
    const IndexEntries neverRefused = countOnce(0).value();
    size_t request = 1;
    for (; const auto entries = countOnce(request); ++request) {
        EXPECT_TRUE(*entries == neverRefused)
            << path << " with request " << request << " refused: " << entries->size() << " frames, of which "
            << std::ranges::mismatch(*entries, neverRefused).in1 - entries->begin()
            << " are as they should be";
    }
    EXPECT_GT(request, 1U) << path;
}

// Each index is counted with one of its requests refused, and asked again without: it must end as one that
// was never refused, whichever request it was. Two of the faults need a film made to fit. The window over a
// stream grows by packets of 2048 bytes, and a search for a start code reads 4096; so zeros, which may stand
// before any start code, put the first slice at 4090 and the next picture at 8184, and the window has to grow
// for that picture's header. And a stray byte and a false header stand before the sound's twentieth frame:
// only the header that should follow it, past 8192, shows it to be false.
TEST(FilmIndexes, ThatFindNoMemoryAtAnyRequestEndAsOnesThatNeverDid) {
    FilmStudio studio;
    std::string pictures = ffmpeg(Pictures + "-f mpeg1video -threads 1");
    // Inserts zeros in front of the first start code at or after from, so that it lands exactly at
    // to. A code can only be pushed further on; the check also keeps the unsigned to - code from
    // wrapping round.
    const auto moveStartCode = [&](size_t from, size_t to) {
        const size_t code = pictures.find(std::string{"\0\0\1", 3}, from);
        ASSERT_LT(code, to);
        pictures.insert(code, to - code, '\0');
    };
    moveStartCode(pictures.find(std::string{"\0\0\1\1", 4}), 4090);
    // The search starts just after the slice's own code, which fills bytes 4090 to 4093.
    moveStartCode(4094, 8184);
    // A picture's start code is 00 00 01 00, while a slice's ends in 01 or more, so a zero here
    // shows that no second slice was moved instead.
    ASSERT_EQ(pictures[8187], '\0') << "the second picture";
    expectEveryRefusalUndone<mpeg::PictureIndex>(studio.store(pictures), mpeg::Medium::Video);

    // A Layer II frame at this bit rate and sample rate takes 144 * 128000 / 48000 = 384 bytes.
    constexpr size_t FrameSize = 384;
    std::string sound = ffmpeg(Sounds + "-c:a mp2 -ar 48000 -b:a 128k -f mp2 -threads 1");
    ASSERT_EQ(sound.substr(0, 3), "\xFF\xFD\x84");
    // E4 in place of 84 claims 384 kbit/s instead of 128, and so a frame of 144 * 384000 / 48000 =
    // 1152 bytes. The false header lies at 20 * 384 + 1 = 7681, and the one it promises would be
    // at 8833.
    const char falseHeader[] = {'\0', '\xFF', '\xFD', '\xE4', sound[3]};
    sound.insert(20 * FrameSize, falseHeader, sizeof falseHeader);
    expectEveryRefusalUndone<mpeg::AudioIndex>(studio.store(sound), mpeg::Medium::Audio);
}

TEST_P(MpegFiles, HaveOnlyTheStreamsThatBeginInTheirFirst16Megabytes) {
    const std::string pictures = ffmpeg(Pictures + "-f mpeg -threads 1");
    const std::string sounds = ffmpeg(Sounds + "-c:a mp2 -f mpeg -threads 1");
    // Whole copies of the pictures are appended until start is reached, so the sound begins less
    // than one copy after it: within the first 16 megabytes when start is 15, beyond them when it
    // is 17.
    for (const auto& [start, soundStreams] : {std::pair{size_t{15} << 20, 1}, {size_t{17} << 20, 0}}) {
        std::string bytes;
        while (bytes.size() < start) bytes += pictures;
        const Handle film = open(store(bytes + sounds));
        EXPECT_EQ(mpeg("TotalVStreams", film), 1) << start;
        EXPECT_EQ(mpeg("TotalAStreams", film), soundStreams) << start;
    }
}

TEST_P(MpegFiles, AHandleThatNamesNoFileIsNoFailure) {
    const Handle closed = open(path);
    const Literal stale = closed.literal();
    EXPECT_EQ(callOn(closed, "Close", {}), "receiver");
    EXPECT_EQ(closed, noFile);
    // The next film must get other bytes, or the stale handle copied before Close would reach it.
    EXPECT_NE(open(path), stale);

    const std::pair<const char*, Literals> answeringZero[] = {
        {"TotalAStreams", {}},
        {"AudioChannels", {0}},
        {"SampleRate", {0}},
        {"AudioSamples", {0}},
        {"GetSample", {0}},
        {"SetSample", {1.0, 0}},
        {"EndOfAudio", {0}},
        {"ReadAudio", {zeroWords(1), 0, 2, 0}},
        {"ReReadAudio", {zeroWords(1), 0, 2, 0}},
        {"VideoWidth", {0}},
        {"VideoHeight", {0}},
        {"FrameRate", {0}},
        {"VideoFrames", {0}},
        {"GetFrame", {0}},
        {"SetFrame", {1.0, 0}},
        {"DropFrames", {1, 0}},
        {"EndOfVideo", {0}},
        {"ReadFrame", {zeroWords(1), 0, 0, 1, 1, 1, 1, 13, 0, 4}},
    };
    const std::pair<const char*, Literals> answeringReceiver[] = {
        {"Close", {}},
        {"HasAudio", {}},
        {"HasVideo", {}},
        {"TotalVStreams", {}},
        {"PreviousFrame", {0}},
        {"SeekPercentage", {0.5}},
        {"TellPercentage", {}},
        {"GetTime", {}},
        {"SetCpus", {1}},
        {"SetMmx", {true}},
        {"GenerateToc", {1, true, "text"}},
    };
    for (const Literal& handle : {noFile, stale, Literal{std::vector<uint8_t>{2, 0, 0, 0}}}) {
        for (const auto& [name, arguments] : answeringZero)
            EXPECT_EQ(callOn(handle, name, arguments), 0) << name;
        for (const auto& [name, arguments] : answeringReceiver)
            EXPECT_EQ(callOn(handle, name, arguments), "receiver") << name;
    }
}

TEST_P(MpegFiles, BadArgumentsFail) {
    const Handle film = open(path);
    // The calls are wrong in different ways: a stream that does not exist, an integer where a
    // float belongs or the reverse, a missing operand, a position out of range, a buffer of the
    // wrong kind or size. Three samples take 6 bytes, for instance, but one word has only 4.
    const std::pair<const char*, Literals> calls[] = {
        {"AudioChannels", {-1}},
        {"AudioChannels", {1}},
        {"VideoWidth", {1}},
        {"GetFrame", {0.0}},
        {"PreviousFrame", {}},
        {"SetSample", {-0.5, 0}},
        {"SetSample", {1, 0}},
        {"SetSample", {1e300, 0}},
        {"SetFrame", {std::nan(""), 0}},
        {"SetFrame", {-1e300, 0}},
        {"SeekPercentage", {1.5}},
        {"SeekPercentage", {-0.1}},
        {"SeekPercentage", {std::nan("")}},
        {"SetCpus", {-1}},
        {"SetMmx", {1}},
        {"ReadAudio", {zeroWords(1), 0, 3, 0}},
        {"ReReadAudio", {zeroBytes(5), 0, 3, 0}},
        {"ReadAudio", {zeroWords(1), -1, 1, 0}},
        {"ReadAudio", {zeroWords(1), 0, -1, 0}},
        {"ReadAudio", {arrayOf({0, 0}), 0, 1, 0}},
        {"ReadFrame", {zeroBytes(4), 0, 0, 1, 1, 1, 1, 13, 0, 4}},
        {"GenerateToc", {true, true, "text"}},
        {"GenerateToc", {1, true, zeroWords(9)}},
    };
    for (const auto& [name, arguments] : calls) EXPECT_EQ(callOn(film, name, arguments), failure) << name;
    EXPECT_EQ(mpeg("GetSample", film, 0), 0.0);

    // A handle must be a byte object of exactly four bytes; a single word has the right size but
    // the wrong kind.
    for (const Literal& handle : {zeroBytes(3), zeroBytes(5), zeroWords(1), Literal{0}})
        EXPECT_EQ(mpeg("HasVideo", handle), failure);
    for (const Literal& badPath : {zeroWords(2), Literal{std::string(1024, 'a')}}) {
        EXPECT_EQ(mpeg("Open", badPath), failure);
        EXPECT_EQ(mpeg("CheckSig", badPath), failure);
    }
}

TEST_P(MpegFiles, AtMost1024AreOpenAndUnloadingClosesThem) {
    const std::string small = shoot(Sounds + "-t 0.1 -f mp2");
    const Handle first = open(small);
    // The film in first counts too, so 1023 more reach the limit. Beyond it Open answers noFile
    // instead of failing, and closing one film makes room for another.
    for (int count = 1; count < 1024; ++count) ASSERT_NE(open(small), noFile);
    EXPECT_EQ(open(small), noFile);
    mpeg("Close", first);
    const Handle last = open(small);
    EXPECT_EQ(mpeg("HasAudio", last), true);

    EXPECT_TRUE(unloadModule("Mpeg3Plugin"));
    // This call needs the module again after the unloading; a handle from before must not reach
    // the new film.
    open(small);
    EXPECT_EQ(mpeg("TotalAStreams", last), 0);
}

TEST_P(MpegFiles, OneThatShrinksOrVanishesGivesErrors) {
    const Handle film = open(path);
    // The film was opened at its full length, so the read has to cope with bytes that are gone.
    writeFile(path, "");
    EXPECT_TRUE(readFrame(film).empty());
    std::filesystem::remove(path);
    EXPECT_TRUE(readAudio(film, 0, 10).empty());
}

TEST_P(MpegFiles, DamagedOnesPlayToTheirEnd) {
    std::mt19937 random;
    for (const std::string& whole :
         {readTextFile(path), ffmpeg(Pictures + Sounds + "-bf 2 -c:a libmp3lame -f mpegts")}) {
        for (int round = 0; round < 6; ++round) {
            std::string bytes = whole.substr(0, whole.size() - random() % (whole.size() / 2));
            // The first 3000 bytes stay whole, so the beginning that Open goes by is undamaged.
            // The generator has its default seed and the right side of an assignment is evaluated
            // first, value before position, so each run does the same damage.
            for (int count = 0; count < 100; ++count)
                bytes[3000 + random() % (bytes.size() - 3000)] = static_cast<char>(random());
            const Handle film = open(store(bytes));
            const double frames = mpeg("VideoFrames", film, 0).floatValue();
            EXPECT_GT(frames, 5);
            for (int frame = 0; frame < frames; ++frame) EXPECT_FALSE(readFrame(film).empty());
            EXPECT_TRUE(readFrame(film).empty());
            if (mpeg("HasAudio", film) == false) continue;
            // At 48000 samples a second, 1.2 seconds are 57600, so 60000 reach past the end. The
            // answer is ignored, as only the position matters.
            readAudio(film, 0, 60000);
            EXPECT_EQ(mpeg("EndOfAudio", film, 0), true);
        }
    }
}

}  // namespace
}  // namespace gorvel::test
