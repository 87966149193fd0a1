// AsynchFilePlugin on real files.
#include <gmock/gmock.h>

#include "tests/support/module_test.h"
#include "tests/support/utilities/allocation_limit.h"
#include "tests/support/utilities/waiting.h"
#include "tests/support/windows_aids.h"

namespace gorvel::test {
namespace {

using testing::StartsWith;

struct AsyncFiles : ModuleTest {
    AsyncFiles() : ModuleTest("AsynchFilePlugin") { writeFile(path, "0123456789"); }

    // The receiver is 7, so a primitive that answers its receiver, as the starts and the close do,
    // is seen to succeed by its answer of 7.
    Handle async(const std::string& name, const auto&... arguments) const {
        return call("primitiveAsyncFile" + name, 7, arguments...);
    }
    Handle open(bool writable) const { return async("Open", path, writable, done.index); }
    // Starts a transfer, and waits for its end.
    void transfer(const std::string& name, const auto&... arguments) const {
        // An ASSERT leaves only this function, which must return void for it; the calling test
        // goes on.
        ASSERT_EQ(async(name + "Start", arguments...), 7);
        ASSERT_TRUE(waitForSignal(done));
    }

    // With a worker that has not begun, a transfer stays busy for as long as the test likes.
    static inline HANDLE heldWorker = nullptr;
    Handle openWithWorkerHeld() const {
        // The pointer to the worker is static, so the replacement needs no capture and the test
        // can resume the thread later.
        replaceSystemCall(host::systemCalls.createThread, [](auto... arguments) {
            heldWorker = CreateThread(arguments...);
            SuspendThread(heldWorker);
            return heldWorker;
        });
        const Handle file = open(true);
        // Later opens get a running worker again; only the file opened in between is held up.
        host::systemCalls.createThread = CreateThread;
        return file;
    }

    ScratchDirectory scratch;
    // Built from scratch, which therefore has to be declared before it.
    std::string path = (scratch / "file").string();
    TestSemaphore done = newSemaphore();
};
GORVEL_RUN_BOTH_WAYS(AsyncFiles);

TEST_P(AsyncFiles, ANameThatFindsNoMemoryFailsThePrimitive) {
    // Long enough that no request of the test's own comes near it.
    const std::string name = (scratch / std::string(150, 'n')).string();
    // The file is opened for reading, so it must exist for the opens before and after the shortage
    // to succeed.
    writeFile(name, "0123456789");
    // Made before the limit applies, so that building the operands is not what runs out of memory.
    const Literals operands{7, make(name), false, done.index};
    EXPECT_EQ(async("Close", async("Open", name, false, done.index)), 7);
    EXPECT_TRUE(failsForWantOfMemory(name.size() - 1, [&] {
        return Machine::callInWith("AsynchFilePlugin", "primitiveAsyncFileOpen", operands);
    }));
    EXPECT_EQ(async("Close", async("Open", name, false, done.index)), 7);
}

TEST_P(AsyncFiles, AReadDeliversAsManyBytesAsThereAreAndAreWanted) {
    const Handle file = open(false);
    EXPECT_EQ(file.body<uint32_t>()[0], exportedBy<uint32_t()>("FilePlugin", "getThisSession")());
    // Position 1 of ten bytes leaves nine to read, although 100 are asked for.
    transfer("Read", file, 1, 100);

    const Handle bytes = make("............");
    // The start counts from 1, and the result is the number of bytes delivered. The same transfer
    // can be fetched more than once, each time from its beginning.
    EXPECT_EQ(async("ReadResult", file, bytes, 2, 3), 3);
    EXPECT_EQ(bytes, ".123........");
    EXPECT_EQ(async("ReadResult", file, bytes, 3, 10), 9);
    EXPECT_EQ(bytes, ".1123456789.");
    const Handle words = make(zeroWords(3));
    // With words, start and count are in words but the answer is still in bytes: one word, 4
    // bytes. "1234" reads as 0x34333231 because the lowest byte comes first.
    EXPECT_EQ(async("ReadResult", file, words, 2, 1), 4);
    EXPECT_EQ(words, (std::vector<uint32_t>{0, 0x34333231, 0}));

    EXPECT_EQ(async("WriteStart", file, 0, "x", 1, 1), failure);
    EXPECT_EQ(async("Close", file), 7);
}

TEST_P(AsyncFiles, AWriteTakesItsDataWhenItStartsAndKeepsOthersOutUntilItEnds) {
    const Handle file = openWithWorkerHeld();
    const Handle words = make(std::vector<uint32_t>{0, 0x64636261});
    EXPECT_EQ(async("WriteStart", file, 8, words, 2, 1), 7);
    // The word is cleared while the write is pending, yet "abcd" arrives in the file: the data
    // were copied at the start.
    words.body<uint32_t>()[1] = 0;
    // -1 says that the transfer is still busy; the buffer offered for a read result is left alone.
    EXPECT_EQ(async("WriteResult", file), -1);
    EXPECT_EQ(async("ReadResult", file, words, 1, 2), -1);
    EXPECT_EQ(words, zeroWords(2));
    EXPECT_EQ(async("ReadStart", file, 0, 1), failure);
    EXPECT_EQ(async("WriteStart", file, 0, "x", 1, 1), failure);

    ResumeThread(heldWorker);
    ASSERT_TRUE(waitForSignal(done));
    EXPECT_EQ(async("WriteResult", file), 4);
    // Position 8 of a ten-byte file: two bytes are overwritten and the file grows by two.
    EXPECT_EQ(readTextFile(path), "01234567abcd");
    async("Close", file);
}

TEST_P(AsyncFiles, EveryTransferSignalsHoweverItEnds) {
    const Handle file = open(true);
    transfer("Read", file, 0, 0);
    EXPECT_EQ(async("ReadResult", file, "....", 1, 4), 0);
    // A negative position is not refused at the start. The transfer runs, signals and then reports
    // -2 for its error.
    transfer("Write", file, -1, "x", 1, 1);
    EXPECT_EQ(async("WriteResult", file), -2);
    transfer("Read", file, -1, 1);
    EXPECT_EQ(async("ReadResult", file, "....", 1, 4), -2);
    transfer("Write", file, 3, "", 1, 0);
    EXPECT_EQ(async("WriteResult", file), 0);
    async("Close", file);
    EXPECT_EQ(readTextFile(path), "0123456789");
}

TEST_P(AsyncFiles, BadRangesAndHandlesAreRefused) {
    const Handle closed = open(true);
    // Closing clears the handle object itself, so the copy taken before is what tests a stale
    // handle that still looks real.
    const Literal copy = closed.literal();
    async("Close", closed);
    EXPECT_EQ(closed, zeroBytes(8));
    const Handle file = open(true);
    transfer("Read", file, 0, 10);

    const Handle buffer = make(zeroWords(2));
    EXPECT_EQ(async("ReadStart", file, 0, -1), failure);
    // The buffer has two words. The pairs are a start below 1, a negative count, a range one word
    // too long, and a count so large that careless arithmetic on it would overflow.
    for (const auto& [start, count] : {std::pair{0, 1}, {1, -1}, {2, 2}, {1, MaxSmallInteger}}) {
        EXPECT_EQ(async("ReadResult", file, buffer, start, count), failure);
        EXPECT_EQ(async("WriteStart", file, 0, buffer, start, count), failure);
    }

    const auto words = file.elements<uint32_t>();
    // The cleared handle, the stale copy, and the open file's handle with one or the other of its
    // two words changed.
    for (const Literal& handle :
         Literals{closed, copy, byteObject("ByteArray", std::vector{words[0] + 1, words[1]}),
                  byteObject("ByteArray", std::vector{words[0], words[1] + 1})}) {
        EXPECT_EQ(async("ReadStart", handle, 0, 1), failure);
        EXPECT_EQ(async("WriteStart", handle, 0, "x", 1, 1), failure);
        EXPECT_EQ(async("ReadResult", handle, buffer, 1, 1), failure);
        EXPECT_EQ(async("WriteResult", handle), failure);
        // Closing a handle of the right size that names no open file succeeds quietly; one of the
        // wrong size fails.
        EXPECT_EQ(async("Close", handle), 7);
    }
    EXPECT_EQ(async("Close", zeroBytes(9)), failure);
    EXPECT_EQ(buffer, zeroWords(2));
    // The 10 is left from the read at the beginning, so none of the refused calls touched the
    // file's last result.
    EXPECT_EQ(async("WriteResult", file), 10) << "it is still open";
    async("Close", file);
    EXPECT_EQ(readTextFile(path), "0123456789");
}

TEST_P(AsyncFiles, ANameHasAtMost255Bytes) {
    path.resize(256, 'n');
    EXPECT_EQ(open(true), failure);
    path.pop_back();
    // A read-only open does not create the file, and the refused longer name left none behind; the
    // writable open then creates it.
    EXPECT_EQ(open(false), failure);
    EXPECT_EQ(async("Close", open(true)), 7);
}

TEST_P(AsyncFiles, WithoutAWorkerNothingIsLeftOpen) {
    // One open and close comes first, so that handles kept from a first use are not counted as a
    // leak.
    async("Close", open(true));
    const int handles = handleCount();
    const ThreadShortage shortage{0};
    EXPECT_THAT(printedBy([&] { EXPECT_EQ(open(true), failure); }), StartsWith("CreateThread() failed"));
    EXPECT_EQ(handleCount(), handles);
}

TEST_P(AsyncFiles, AWorkerThatIsStuckIsEndedByTheClose) {
    if (collectsAtEveryAllocation()) return;  // once is enough for five seconds
    const int threads = threadCount();
    const Handle file = openWithWorkerHeld();
    EXPECT_EQ(printedBy([&] { async("Close", file); }), "Terminating async thread\n");
    // A terminated thread may take a moment to disappear, so the count is polled.
    EXPECT_TRUE(eventually([&] { return threadCount() <= threads; }));
    EXPECT_EQ(async("Close", open(true)), 7);
}

}  // namespace
}  // namespace gorvel::test
