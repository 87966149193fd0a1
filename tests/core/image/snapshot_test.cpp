// The snapshot primitive.
#include <csignal>
#include <cstring>
#include <filesystem>

#include "core/image/image_file.h"
#include "core/interpreter/registers.h"
#include "core/memory/heap_walk.h"
#include "core/modules/loader.h"
#include "tests/core/memory/heap_test.h"
#include "tests/support/utilities/files.h"

namespace gorvel::test {
namespace {

using namespace core;

class Snapshot : public HeapTest {
protected:
    void SetUp() override {
        HeapTest::SetUp();
        // The name already has a file, so that a test can see whether a failed snapshot kept it.
        hostState.imageName = scratch_ / "saved.image";
        writeFile(hostState.imageName, "the previous image");
        // A snapshot that succeeds puts its answer in the place of this receiver, and one that
        // fails leaves it there.
        pushItem(newString("receiver"));
    }

    void TearDown() override {
        for (const auto& [name, library] : hostState.libraries.byPath) unloadModuleNamed(name);
        HeapTest::TearDown();
    }

    // Counts the entries of the directory. A result of 1 means the image alone, with no temporary
    // file beside it.
    ptrdiff_t fileCount() const {
        return std::distance(std::filesystem::directory_iterator{scratch_.path()}, {});
    }

    // Enters a library under its name with two symbols and no file behind it. The plus turns the
    // lambda into a function pointer, which can then be cast to an address.
    static void installModule(const char* name, const char* function, void* address) {
        const auto setInterpreter = +[](const OperationsTable*) { return 1; };
        hostState.libraries.byPath[name].symbols = {
            {"setInterpreter", reinterpret_cast<void*>(setInterpreter)}, {function, address}};
    }

private:
    ScratchDirectory scratch_;
};

int instanceCount(WellKnown aClass) {
    int count = 0;
    forEachObject([&](Oop object) { count += isInstanceOf(object, aClass) ? 1 : 0; });
    return count;
}

TEST_F(Snapshot, TheRunningImageGetsFalseAndTheSavedOneTrue) {
    imageSettings = {.savedWindowSize = 0, .fullScreenFlag = true, .imageParameter = 23};
    // The saved size comes from the display and not from the 0 in the settings: 0x321 wide and
    // 0x1E0 high give the 0x032101E0 in the header.
    hostState.display.width = 0x321;
    // Kept as a slot number, which still has a meaning if the chunk has another address after
    // loading.
    const uint32_t slot = slotNumber(registers.activeStackChunk, registers.stackPointer);
    snapshotImage(false);
    ASSERT_FALSE(primitiveFailed());
    EXPECT_EQ(stackItem(0), heap.falseObject);
    EXPECT_EQ(fileCount(), 1);

    const std::vector<uint8_t> file = readFile(hostState.imageName);
    const uint32_t dataSize = heap.freeBlock - memoryStart;
    ASSERT_EQ(file.size(), 64 + dataSize);
    std::array<uint32_t, 16> header{};
    std::memcpy(header.data(), file.data(), sizeof header);
    // Nine values are given for 16 words. The array sets the others to 0, so the rest of the
    // header must be 0 too.
    EXPECT_EQ(header, (std::array<uint32_t, 16>{9804, 64, dataSize, memoryStart, heap.wellKnownObjects,
                                                heap.lastHash, 0x032101E0, 1, 23}));

    loadImageAt(hostState.imageName);
    EXPECT_EQ(stackItem(0), heap.trueObject);
    EXPECT_EQ(slotNumber(registers.activeStackChunk, registers.stackPointer), slot);
}

TEST_F(Snapshot, ProcessesHaveTheSuspendedClassOnlyInTheFile) {
    // Beside the kernel's three: two that wait on a semaphore, and one that is suspended anyway.
    setAnchor(newArrayOf({newObject("Semaphore"), newObject("SuspendedProcess")}));
    const Oop waiter = newObject("Process");
    // The semaphore leads to the first waiter, and its next link to the second. With the kernel's
    // three this makes five live processes.
    initField(waiter, ProcessField::NextLink, newObject("Process"));
    initField(fieldOf(anchor(), 0), SemaphoreField::First, waiter);

    // Runs while the file is being written. The five have changed their class by then and join the
    // one that was suspended before, which makes six. That one keeps its class, so five are live
    // again afterwards.
    hostState.files.afterWrite = [] { EXPECT_EQ(instanceCount(WellKnown::SuspendedProcessClass), 6); };
    snapshotImage(false);
    EXPECT_EQ(instanceCount(WellKnown::LiveProcessClass), 5);
    loadImageAt(hostState.imageName);
    EXPECT_EQ(instanceCount(WellKnown::LiveProcessClass), 5);
}

TEST_F(Snapshot, AFailureLeavesThePreviousImageAndTheReceiver) {
    // A room of 63 is one byte short of the header, and 5000 takes the header but not all the
    // data.
    const std::pair<const char*, void (*)(HostFiles&)> cases[]{
        {"open", [](HostFiles& files) { files.failsToOpen = true; }},
        {"header", [](HostFiles& files) { files.room = 63; }},
        {"data", [](HostFiles& files) { files.room = 5000; }},
        {"close", [](HostFiles& files) { files.failsToClose = true; }},
        {"replace", [](HostFiles& files) { files.failsToReplace = true; }},
    };
    for (const auto& [step, spoil] : cases) {
        SCOPED_TRACE(step);
        // The assignment resets the files and yields them, so each case adds its fault to a fresh
        // state.
        spoil(hostState.files = {});
        // The failure of the case before has cleared this flag.
        registers.successFlag = true;
        snapshotImage(false);
        EXPECT_TRUE(primitiveFailed());
        EXPECT_EQ(textOf(stackItem(0)), "receiver");
        EXPECT_TRUE(isInstanceOf(registers.activeProcess, WellKnown::LiveProcessClass));
        EXPECT_EQ(readTextFile(hostState.imageName), "the previous image");
        EXPECT_EQ(fileCount(), 1);
    }
}

TEST_F(Snapshot, BeingKilledPartWayLeavesThePreviousImage) {
    // EXPECT_EXIT runs this in a child process, so the kill and the changed host state do not
    // reach the test itself. The files on disk are shared by both.
    const auto dieWhileWriting = [] {
        hostState.files.room = 5000;
        // Holds the kill back until the room is used up, so it comes when the data is partly
        // written.
        hostState.files.afterWrite = [] {
            if (hostState.files.room == 0) std::raise(SIGKILL);
        };
        snapshotImage(false);
    };
    EXPECT_EXIT(dieWhileWriting(), ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(readTextFile(hostState.imageName), "the previous image");

    snapshotImage(false);
    EXPECT_FALSE(primitiveFailed());
    EXPECT_EQ(fileCount(), 1) << "the next snapshot takes the remains away";
}

TEST_F(Snapshot, NoFileIsOpenedWhenSecurityRefuses) {
    // An answer of 0 refuses. The question must come before any file is opened, as the list of
    // opened files has to stay empty.
    installModule("SecurityPlugin", "secCanWriteImage", reinterpret_cast<void*>(+[] { return 0; }));
    snapshotImage(true);
    EXPECT_TRUE(primitiveFailed());
    EXPECT_THAT(hostState.files.opened, ::testing::IsEmpty());
}

TEST_F(Snapshot, TheFileTypeIsSetOnlyOnRequest) {
    const auto setType = +[](const char* name, const char* type, const char* creator) {
        hostState.output += std::string{name} + " " + type + " " + creator;
        return 1;
    };
    installModule("FilePlugin", "setMacFileTypeAndCreator", reinterpret_cast<void*>(setType));
    snapshotImage(false);
    snapshotImage(true);
    // One entry for two snapshots, so the call with false has added nothing.
    EXPECT_EQ(hostState.output, hostState.imageName + " STim FAST");
}

}  // namespace
}  // namespace gorvel::test
