// The real program as a whole: it has every module, and can work for hours.
//
// The soak is short unless GORVEL_SOAK_SECONDS says otherwise.
#include <cstdlib>
#include <iostream>

#include "tests/support/heap_check.h"
#include "tests/support/test_host.h"
#include "tests/support/wine/image_test.h"
#include "tests/whole/builtin_modules.h"
#include "tests/whole/soak_image.h"

namespace gorvel::test {
namespace {

using Program = ImageTest;

TEST_F(Program, ListsItsModulesInOrderAndLoadsEach) {
    constexpr uint32_t BuiltinModuleAt = 572, LoadedModuleAt = 573;
    constexpr size_t Count = std::size(BuiltinModules);
    const Literals listed = reportOf([] {
        // The primitive does not exist, but asking for it makes the program load the module, which
        // the second list must then show.
        for (const BuiltinModule& module : BuiltinModules) named(module.name, "noSuchPrimitive");
        for (const uint32_t list : {BuiltinModuleAt, LoadedModuleAt})
            forRange(1, Count + 1, [&](Expr index) { report(primitive(list, nil, index)); });
    });
    // Each list is read one index past its end. With 3 modules there are 8 reports: three names
    // and the closing nil, then four for the loaded modules. The indexing below relies on this
    // size.
    ASSERT_EQ(listed.size(), 2 * (Count + 1));
    for (size_t i = 0; i < Count; ++i)
        EXPECT_THAT(listed[i].text(), testing::StartsWith(BuiltinModules[i].name));
    EXPECT_EQ(listed[Count], nil);
    const Literals loaded(listed.begin() + Count + 1, listed.end());
    // Other modules may be loaded too, and the order of loading is left open.
    EXPECT_THAT(loaded, testing::IsSupersetOf(listed.begin(), listed.begin() + Count));
}

struct Usage {
    int threads;
    int handles;
    int64_t bytes;

    friend std::ostream& operator<<(std::ostream& out, const Usage& usage) {
        return out << usage.threads << " threads, " << usage.handles << " handles, " << usage.bytes / 1024
                   << " KB";
    }
};

Usage usageOf(WindowsProcess& process) {
    return {process.threadCount(), process.handleCount(), process.residentBytes()};
}

std::chrono::seconds soakTime() {
    const char* const seconds = std::getenv("GORVEL_SOAK_SECONDS");
    // Without the variable the deadline has passed at once, and the least number of stages
    // decides. A value that is not a number makes stoi throw.
    return std::chrono::seconds{seconds != nullptr ? std::stoi(seconds) : 0};
}

class Soak : public ImageTest, public testing::WithParamInterface<const char*> {
protected:
    // The settings and the image have to be on disk before a test starts the program.
    Soak() {
        const bool isDirect = GetParam() == std::string_view{"DirectSound"};
        writeFile(gorvel / "Gorvel.ini", "[Global]\nUseDirectSound=" + std::to_string(isDirect) + "\n");
        buildSoakImage(image);
        image.save(gorvel / "test.image");
    }

    static void press(WindowsProcess& process, char key) {
        constexpr uint32_t CharacterMessage = 0x102;
        process.post(process.waitForWindow("Gorvel"), CharacterMessage, key);
    }

    // Loads what the program saved into this process's own heap and checks it there. The program
    // is waiting for a key at that time, so the file is not being written.
    std::string faultInSnapshot() const {
        resetHost();
        loadImageAt(gorvel / "test.image");
        return heapFault();
    }
};

INSTANTIATE_TEST_SUITE_P(, Soak, testing::Values("Wave", "DirectSound"),
                         [](const auto& test) { return test.param; });

TEST_P(Soak, LeavesTheHeapSoundAndMemoryThreadsAndHandlesFlat) {
    constexpr size_t WarmUpStages = 2, LeastStages = 6;
    // Pages of the heap's free room become resident as they happen to be used.
    constexpr int64_t MemoryAllowance = 8 << 20;
    const auto deadline = std::chrono::steady_clock::now() + soakTime();
    WindowsProcess process = gorvel.start({.arguments = {"test.image"}});

    Usage most{};
    for (size_t stage = 0; stage < LeastStages || std::chrono::steady_clock::now() < deadline; ++stage) {
        // The first stage begins by itself; each later one waits for a key.
        if (stage > 0) press(process, ' ');
        const Literal rounds = awaitReport(process, stage);
        ASSERT_EQ(faultInSnapshot(), "") << "in round " << rounds;

        // Threads that have been told to end take a moment over it.
        Usage now = usageOf(process);
        // Stores each measurement in now, so a failure message shows the last one tried and not
        // the first.
        const auto isFlat = [&] {
            now = usageOf(process);
            return now.threads <= most.threads && now.handles <= most.handles &&
                   now.bytes <= most.bytes + MemoryAllowance;
        };
        // The first two stages set the ceilings. From the third on, threads and handles may not
        // exceed them, and memory may by 8 MB at most.
        if (stage < WarmUpStages)
            most = {std::max(most.threads, now.threads), std::max(most.handles, now.handles),
                    std::max(most.bytes, now.bytes)};
        else
            ASSERT_TRUE(eventually(isFlat)) << most << " became " << now << " by round " << rounds;
        std::cout << "round " << rounds << ": " << now << std::endl;
    }
    press(process, QuitKey);
    finish(process);

    // The last snapshot was taken in the middle of a round. Resumed there, the image checks its
    // trees, reports true and quits, so a single true is all that may come.
    WindowsProcess resumed = resume();
    EXPECT_EQ(finish(resumed), Literals{true});
}

}  // namespace
}  // namespace gorvel::test
