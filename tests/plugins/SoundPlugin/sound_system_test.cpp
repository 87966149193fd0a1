// The real program, playing into the test bed's sound sink and recording from it.
#include <gmock/gmock.h>

#include <cstring>
#include <functional>
#include <tuple>

#include "tests/support/utilities/tones.h"
#include "tests/support/wine/image_test.h"

namespace gorvel::test {
namespace {

constexpr int Rate = 44100;
constexpr double Pitches[] = {440.0 / Rate, 1234.0 / Rate};  // left and right
constexpr double Amplitude = 10000;

Samples stereoTones(size_t frameCount) {
    const Samples left = tone(Pitches[0], frameCount, Amplitude);
    const Samples right = tone(Pitches[1], frameCount, Amplitude);
    Samples frames;
    for (size_t i = 0; i < frameCount; ++i) frames.insert(frames.end(), {left[i], right[i]});
    return frames;
}

// The most frames in a row in which each channel is a sine of its pitch and amplitude, without a break.
size_t longestPureStretch(const Samples& frames) {
    const auto isPure = [&](size_t i) {
        const double angle = FullTurn * Pitches[i % 2];
        const double slope = (frames[i + 2] - frames[i - 2]) / (2 * std::sin(angle));
        return std::abs(frames[i - 2] + frames[i + 2] - 2 * std::cos(angle) * frames[i]) < 6 &&
               std::abs(std::hypot(frames[i], slope) - Amplitude) < Amplitude / 100;
    };
    size_t longest = 0;
    size_t stretch = 0;
    for (size_t i = 2; i + 3 < frames.size(); i += 2) {
        stretch = isPure(i) && isPure(i + 1) ? stretch + 1 : 0;
        longest = std::max(longest, stretch);
    }
    return longest;
}

// A busy machine can starve the sound server, which no driver can help, and a spell of load lasts for a time
// and not for a number of attempts. A fault of ours breaks every stretch that goes twice round the buffers.
size_t bestStretchOf(const std::function<Samples()>& attempt, size_t enough) {
    size_t best = 0;
    std::ignore = eventually([&] {
        best = std::max(best, longestPureStretch(attempt()));
        return best >= enough || testing::Test::HasFailure();
    });
    return best;
}

Command soundTool(const std::string& name, const std::string& device) {
    return {name, "--raw", "--format=s16le", "--rate=44100", "--channels=2", "--latency-msec=200",
            "-d", device};
}

template <class... Arguments>
Expr sound(const std::string& function, const Arguments&... arguments) {
    return named("SoundPlugin", "primitiveSound" + function, nil, arguments...);
}

enum class BackEnd { Wave, DirectSound };

class Sound : public ImageTest, public testing::WithParamInterface<BackEnd> {
protected:
    Sound() {
        launch.arguments = {"test.image"};
        writeFile(gorvel / "Gorvel.ini",
                  std::string{"[Global]\nUseDirectSound="} + (isDirect() ? "1\n" : "0\n"));
    }

    static bool isDirect() { return GetParam() == BackEnd::DirectSound; }

    void save(const Body& main) {
        image.main(main);
        image.save(gorvel / "test.image");
    }
    Literals run() const {
        WindowsProcess process = resume();
        return finish(process);
    }
    void awaitSignal() const { Expr{ready.semaphore}.send("wait"); }

    const ExternalSemaphore ready = image.addExternalSemaphore();
};

INSTANTIATE_TEST_SUITE_P(, Sound, testing::Values(BackEnd::Wave, BackEnd::DirectSound), [](const auto& test) {
    return test.param == BackEnd::Wave ? "Wave" : "DirectSound";
});

TEST_P(Sound, AToneIsHeardAtItsPitchWithoutAGap) {
    constexpr int FramesPerBuffer = 4096;
    constexpr int ToneFrames = 5 * FramesPerBuffer;
    // The tone is played several times, with silence in between, and must be heard whole at least once.
    constexpr int AllFrames = ToneFrames + FramesPerBuffer;
    Samples frames = stereoTones(ToneFrames);
    frames.resize(2 * AllFrames);
    save([&] {
        sound("StartWithSemaphore", FramesPerBuffer, Rate, true, ready.index).orStop();
        Variable played = 0;
        whileTrue(played < 5 * AllFrames, [&] {
            whileTrue(sound("AvailableSpace") == 0, [&] { awaitSignal(); });
            const Variable offset = played % AllFrames;
            played += sound("PlaySamples", AllFrames - offset, frames, offset + 1).orStop();
        });
        report(sound("PlaySilence").is(failure));
        sound("Stop");
    });

    const auto listen = [&] {
        const Process recorder{soundTool("parec", "speakers.monitor")};
        EXPECT_TRUE(eventually([&] { return !recorder.output().empty(); }));
        EXPECT_EQ(run(), Literals{isDirect()}) << "only DirectSound refuses to play silence";

        const std::string bytes = recorder.output();
        Samples recorded(bytes.size() / 2);
        std::memcpy(recorded.data(), bytes.data(), 2 * recorded.size());
        return recorded;
    };
    // The first and the last frame have silence for a neighbour.
    EXPECT_NEAR(double(bestStretchOf(listen, ToneFrames - 2)), ToneFrames, 2);
}

TEST_P(Sound, AToneIsRecordedAtItsPitch) {
    constexpr int Frames = 64 * 1024;
    // DirectSound counts frames, and the wave API samples.
    const int unitsPerFrame = isDirect() ? 1 : 2;
    save([&] {
        sound("StartRecording", Rate, true, ready.index);
        report(sound("GetRecordingSampleRate"));
        const Variable buffer = newObject("SoundBuffer", Frames);
        Variable units = 0;
        whileTrue(units < Frames * unitsPerFrame, [&] {
            awaitSignal();
            units += sound("RecordSamples", buffer, units.div(unitsPerFrame) + 1).orStop();
        });
        sound("StopRecording");
        report(sound("GetRecordingSampleRate"));
        report(buffer);
    });
    const Samples frames = stereoTones(60 * Rate);
    writeFile(gorvel / "tones", {reinterpret_cast<const uint8_t*>(frames.data()), 2 * frames.size()});

    const auto record = [&] {
        Command command = soundTool("pacat", "speakers");
        command.push_back(gorvel / "tones");
        const Process player{command};
        const Literals reported = run();
        EXPECT_THAT(reported, testing::ElementsAre(Literal{double{Rate}}, Literal{0.0}, testing::_));
        return HasFailure() ? Samples{} : reported.back().elements<int16_t>();
    };
    constexpr size_t EightBuffers = 8 * 1024;
    EXPECT_GE(bestStretchOf(record, EightBuffers), EightBuffers);
}

TEST_P(Sound, AHundredStartsAndStopsLeaveNoThreadOrHandle) {
    // Each round ends with the program waiting for a key.
    save([&] {
        for (const int count : {2, 100}) {
            forRange(1, count, [&](Expr) {
                sound("StartWithSemaphore", 512, Rate, true, ready.index).orStop();
                ifTrue(sound("PlaySilence").is(failure) != isDirect(),
                       [] { stop("the other back end runs"); });
                sound("StartRecording", Rate, true, ready.index);
                ifTrue(sound("GetRecordingSampleRate") == 0.0, [] { stop("it does not record"); });
                sound("StopRecording");
                sound("Stop");
            });
            // Wave output closes once its silence has played, and then refuses insertions.
            whileTrue(!sound("InsertSamples", 0, zeroWords(1), 0).is(failure), [] { delay(5); });
            report(count);
            whileTrue(primitive(108).isNil(), [] { delay(5); });
        }
    });
    auto process = resume();
    const auto awaitRound = [&](size_t number) {
        const auto hasReported = [&] {
            return parseProgramOutput(0, process.output()).report.size() == number;
        };
        return eventually(hasReported, 3 * GenerousLimit);
    };
    ASSERT_TRUE(awaitRound(1)) << process.output();
    // The system may still make a few things for itself, once. What each start left behind would make 100.
    constexpr int Slack = 4;
    const int threads = process.threadCount();
    const int handles = process.handleCount();

    constexpr uint32_t CharacterMessage = 0x102;
    process.post(process.waitForWindow("Gorvel"), CharacterMessage, 'x');
    ASSERT_TRUE(awaitRound(2)) << process.output();
    EXPECT_TRUE(eventually([&] {
        return process.threadCount() <= threads + Slack && process.handleCount() <= handles + Slack;
    })) << threads
        << " threads became " << process.threadCount() << ", " << handles << " handles "
        << process.handleCount();
}

TEST_P(Sound, TheProgramEndsInGoodOrderWhileItPlaysAndRecords) {
    save([&] {
        sound("StartWithSemaphore", 4096, Rate, true, ready.index).orStop();
        sound("StartRecording", Rate, false, ready.index);
        forRange(1, 4, [](Expr) { sound("PlaySamples", 4096, zeroWords(4096), 1).orStop(); });
        awaitSignal();
        report(sound("PlaySilence").is(failure));
    });
    EXPECT_EQ(run(), Literals{isDirect()});
}

TEST_P(Sound, TheOutermostRatesWorkAndThoseBeyondCountAsRefused) {
    save([&] {
        for (const int rate : {100, 384'000, 1, 1'000'000'000}) {
            sound("StartRecording", rate, true, ready.index).orStop();
            report(sound("GetRecordingSampleRate"));
        }
        sound("StopRecording");
        for (const int rate : {100, 384'000, 1, 1'000'000'000}) {
            report(sound("Start", 1024, rate, true));
            sound("PlaySamples", 1024, zeroWords(1024), 1);
        }
        sound("Start", 1024, Rate, true).orStop();
        report(sound("PlaySilence").is(failure));
    });
    // Wave input settles for a standard rate, and output that DirectSound has refused stays with the wave
    // API.
    EXPECT_EQ(run(), (Literals{100.0, 384'000.0, isDirect() ? 0.0 : 11025.0, isDirect() ? 0.0 : 44100.0, nil,
                               nil, failure, failure, false}));
}

TEST_P(Sound, WithoutADeviceOutputFailsAndNothingIsRecorded) {
    save([&] {
        report(sound("Start", 1024, Rate, true));
        report(sound("StartRecording", Rate, true, ready.index));
        report(sound("GetRecordingSampleRate"));
    });
    launch.environment["PULSE_SERVER"] = "unix:" + (gorvel / "nothing").string();
    EXPECT_EQ(run(), (Literals{failure, nil, 0.0}));
}

}  // namespace
}  // namespace gorvel::test
