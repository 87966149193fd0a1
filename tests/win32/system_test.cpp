// Calendar, waiting, threads, registry and output: the services that modules build on.
#include <gmock/gmock.h>
#include <windows.h>

#include <atomic>
#include <chrono>

#include "core/host.h"
#include "core/interpreter/interrupts.h"
#include "gorvel/win32/clock.h"
#include "gorvel/win32/output.h"
#include "gorvel/win32/registry.h"
#include "gorvel/win32/threads.h"
#include "tests/support/utilities/waiting.h"
#include "win32/signals.h"

namespace gorvel::host {
namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST(Calendar, AgreesWithTheStandardLibraryOnEveryDayAndWraps) {
    using namespace std::chrono;
    constexpr sys_days First = 1901y / 1 / 1;
    for (sys_days day = First; day < sys_days{2100y / 1 / 1}; day += days{1}) {
        const year_month_day date{day};
        // The day of the week is left at 0, so the result must not depend on it.
        const SYSTEMTIME time{WORD(int(date.year())),
                              WORD(unsigned(date.month())),
                              0,
                              WORD(unsigned(date.day())),
                              23,
                              58,
                              59,
                              0};
        // Seconds outgrow 32 bits after 49710 days, in February 2037; from there on the cast wraps
        // the expected count as the function has to wrap its own. ASSERT stops at the first wrong
        // day instead of reporting thousands.
        ASSERT_EQ(secondsSince1901(time), uint32_t((day - First + 23h + 58min + 59s).count())) << time.wYear;
    }
}

// Without a signal, each of these waits would outlast the test's time limit.
TEST(Waiting, EndsWithASignalWheneverThatCame) {
    // This signal comes before the wait and must be kept for it; the next may come while the wait
    // is under way.
    signalSemaphoreFromThread(0);
    ioWaitForInput(INT32_MAX);

    Thread signaller{[] { signalSemaphoreFromThread(0); }};
    ioWaitForInput(INT32_MAX);
    EXPECT_TRUE(signaller.join(INFINITE));

    // No further signal is given: a negative time has to end the wait by itself.
    ioWaitForInput(-1'000'000);
}

TEST(Waiting, TheTimerKeepsAskingForAnInterruptCheck) {
    startTickTimer();
    for (int tick = 0; tick < 3; ++tick) {
        // The timer sets the counter to 0; refilling it three times shows that it goes on doing so
        // after the first tick.
        core::interruptCheckCounter = 1000;
        EXPECT_TRUE(test::eventually([] { return core::interruptCheckCounter == 0; }));
    }
    stopTickTimer();
}

TEST(Threads, AJoinGivesUpAtItsLimitAndCanBeRepeated) {
    const Event release;
    std::atomic<int> priority = 0;
    Thread thread{[&] {
                      priority = GetThreadPriority(GetCurrentThread());
                      release.wait();
                  },
                  THREAD_PRIORITY_HIGHEST};
    // The thread holds until release is set, so a join of one millisecond must fail and leave it
    // running.
    EXPECT_FALSE(thread.join(1));
    EXPECT_TRUE(thread.isRunning());
    release.set();
    EXPECT_TRUE(thread.join(INFINITE));
    // A successful join leaves the object empty. The priority is compared after it, because the
    // thread may not have run any earlier.
    EXPECT_FALSE(thread);
    EXPECT_EQ(priority, THREAD_PRIORITY_HIGHEST);
}

TEST(Registry, RefusesAValueOfTheWrongTypeOrLengthWithItsOwnCode) {
    const std::string path = "Software\\GorvelTest" + std::to_string(GetCurrentProcessId());
    const RegistryKey key = createRegistryKey(HKEY_CURRENT_USER, path);
    ASSERT_TRUE(writeRegistryText(key, "text", {REG_SZ, "four"}) && writeRegistryNumber(key, "number", 7));
    // The length of 5 leaves out the closing zero, so the stored text has none.
    RegSetValueExA(key.get(), "unterminated", 0, REG_SZ, reinterpret_cast<const BYTE*>("fives"), 5);

    EXPECT_EQ(readRegistryText(key, "text", 4)->text, "four");
    EXPECT_EQ(readRegistryNumber(key, "number"), 7U);
    const auto errorOf = [](const auto& value) { return value ? NO_ERROR : int(GetLastError()); };
    // The limit counts characters without the closing zero: "four" fits into 4 but not into 3.
    EXPECT_EQ(errorOf(readRegistryText(key, "text", 3)), ERROR_MORE_DATA);
    EXPECT_EQ(errorOf(readRegistryText(key, "unterminated", 4)), ERROR_MORE_DATA);
    EXPECT_EQ(errorOf(readRegistryText(key, "number", 9)), ERROR_DATATYPE_MISMATCH);
    EXPECT_EQ(errorOf(readRegistryNumber(key, "absent")), ERROR_FILE_NOT_FOUND);
    RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
}

TEST(Output, NamesTheLastErrorAndCutsAnOverlongText) {
    CaptureStdout();
    SetLastError(ERROR_FILE_NOT_FOUND);
    // The %s must come out as it stands, which shows that the text is not used as a format.
    logLastSystemError("Opening 100%s");
    EXPECT_EQ(GetLastError(), DWORD{ERROR_FILE_NOT_FOUND});
    EXPECT_THAT(GetCapturedStdout(), testing::StartsWith("Opening 100%s (2) -- File not found."));

    CaptureStdout();
    printFormatted("%s", std::string(10'000, 'x').c_str());
    EXPECT_EQ(GetCapturedStdout(), std::string(MaxFormattedLength, 'x'));
}

TEST(Libraries, AreLoadedByTheirExactNameAndTellFunctionsFromData) {
    // LoadLibrary itself adds .dll to a bare name and would find this one, so the refusal has to
    // come from ioLoadLibrary.
    EXPECT_EQ(ioLoadLibrary("msvcrt"), nullptr);
    void* const library = ioLoadLibrary("msvcrt.dll");
    EXPECT_TRUE(ioIsExecutable(ioFindLibrarySymbol(library, "puts")));
    EXPECT_FALSE(ioIsExecutable(ioFindLibrarySymbol(library, "_fmode")));
    ioFreeLibrary(library);
}

}  // namespace
}  // namespace gorvel::host
