// DirectSound is the real one here. Only the wave devices that it falls back on are not.
#include "sound_fixture.h"
#include "tests/support/utilities/waiting.h"
#include "tests/support/windows_aids.h"

namespace gorvel::test {
namespace {

struct DirectSound : SoundTest {
    DirectSound() : SoundTest(true) {}

    static void SetUpTestSuite() { CoInitialize(nullptr); }
    // Objects that exist already go on working, as only the creation of new ones fails. The
    // fixture's destructor puts the real call back.
    static void removeDirectSound() {
        sound::systemCalls.createInstance = [](const CLSID&, IUnknown*, DWORD, const IID&, void**)
                                                WINAPI { return HRESULT{REGDB_E_CLASSNOTREG}; };
    }
};
GORVEL_RUN_BOTH_WAYS(DirectSound);

TEST_P(DirectSound, WritesOnlyWholeHalvesAndNeitherInsertsNorPlaysSilence) {
    ASSERT_TRUE(start(2205));
    ASSERT_TRUE(waitForSignal(ready));
    // Sizes are rounded down: 2205 stereo frames would be 8820 bytes, and 8816 are 2204 frames.
    // One frame less than that is not taken at all, and of 3000 frames just one half is.
    EXPECT_EQ(space(), 8816);
    EXPECT_EQ(play(Samples(2 * 2203)), 0);
    EXPECT_EQ(play(Samples(2 * 3000)), 2204);
    EXPECT_EQ(insert({1, 2}, 0), 0);
    EXPECT_EQ(call("primitiveSoundPlaySilence"), failure);

    ASSERT_TRUE(start(2205, 22050, false));
    // In mono the 4410 bytes become 4400, which are 2200 frames.
    EXPECT_EQ(play(Samples(2 * 3000)), 2200);
    EXPECT_EQ(output.openCount, 0);
}

TEST_P(DirectSound, AStartLikeTheLastChangesOnlyTheSemaphore) {
    ASSERT_TRUE(start(512));
    removeDirectSound();
    const TestSemaphore other = newSemaphore();
    EXPECT_EQ(call("primitiveSoundStartWithSemaphore", nil, 512, 22050, true, other.index), nil);
    EXPECT_TRUE(waitForSignal(other));
    // A real restart would have found no DirectSound, fallen back on the wave API and cleared this
    // flag.
    EXPECT_EQ(host::fUseDirectSound, 1);
}

TEST_P(DirectSound, OutputFallsBackOnTheWaveApiWhileCaptureGoesOn) {
    // Capture must start before DirectSound is removed, since it needs objects of its own.
    EXPECT_EQ(startRecording(22050, true), 22050.0);
    removeDirectSound();
    ASSERT_TRUE(start(100));
    EXPECT_EQ(host::fUseDirectSound, 0);
    EXPECT_EQ(play({1, 2}), 1);
    EXPECT_EQ(output.queued.size(), 1U);

    ASSERT_TRUE(waitForSignal(ready));
    EXPECT_EQ(record(zeroWords(2000)), 1024);
}

TEST_P(DirectSound, CaptureReadsAHalfInPiecesAndRestartsAtItsBeginning) {
    for (int run = 0; run < 2; ++run) {
        call("primitiveSoundStopRecording");
        // Signals left from the first run would otherwise end the wait below before a new half is
        // full.
        takeSignals(ready);
        startRecording(22050, true);
        ASSERT_TRUE(waitForSignal(ready));
        EXPECT_EQ(record(zeroWords(10), 15), 0) << "as a frame, that is past the end";
        // Places 401 to 1000 take 600 frames. The next call gets the other 424 of the 1024 in a
        // half, so the refused call before took none.
        EXPECT_EQ(record(zeroWords(1000), 401), 600);
        EXPECT_EQ(record(zeroWords(1000)), 424);
        EXPECT_TRUE(eventually([&] { return record(zeroWords(100)) == 100; }));
    }
}

TEST_P(DirectSound, WithoutAThreadOutputFallsBackAndCaptureStaysStopped) {
    ASSERT_TRUE(loadModule("SoundPlugin"));
    // The shortage lasts to the end of the test and so meets both starts. Loading the module comes
    // before it.
    const ThreadShortage shortage{0};
    EXPECT_THAT(printedBy([&] { EXPECT_EQ(startRecording(22050, false), 0.0); }),
                testing::HasSubstr("snd_StartRec: CreateThread failed"));
    EXPECT_EQ(record(zeroWords(10)), 0);
    // Output has the wave devices to fall back on, but capture does not try them.
    EXPECT_EQ(input.openCount, 0);
    EXPECT_THAT(printedBy([&] { EXPECT_TRUE(start(100)); }),
                testing::HasSubstr("sndStart: CreateThread failed"));
    EXPECT_TRUE(output.isOpen);
}

}  // namespace
}  // namespace gorvel::test
