// FilePlugin's open files and names, on real files.
#include <windows.h>

#include <filesystem>

#include "gorvel/win32/resource.h"
#include "tests/support/module_test.h"
#include "tests/support/utilities/allocation_limit.h"
#include "tests/support/utilities/files.h"

namespace gorvel::test {
namespace {

namespace fs = std::filesystem;

// Positions of 32-bit words in the 32-byte record that stands for an open file. The tests use them
// to read a record and to forge one.
enum RecordWord { HandleWord, SessionWord, WritableWord, SpareWord, SizeWord };

// Keeps the result of each opening, failed ones too, and closes the files in the destructor's
// body. That runs before the members are destroyed, so no file is still open when the scratch
// directory goes. A record that a test has closed already is merely refused the second time.
struct Files : ModuleTest {
    Files() : ModuleTest("FilePlugin") {}
    ~Files() override {
        for (const Handle& file : opened)
            if (!file.failed()) close(file);
    }

    std::string path(const char* name) const { return (scratch / name).string(); }
    Handle open(const std::string& name, bool writable) {
        return opened.emplace_back(call("primitiveFileOpen", nil, name, writable));
    }
    Handle openWith(std::string_view contents, bool writable) {
        writeFile(path("file"), contents);
        return open(path("file"), writable);
    }
    Handle close(const Literal& file) const { return call("primitiveFileClose", nil, file); }
    // Size, position and whether that is the end.
    Literals stateOf(const Handle& file) const {
        return {call("primitiveFileSize", nil, file).literal(),
                call("primitiveFileGetPosition", nil, file).literal(),
                call("primitiveFileAtEnd", nil, file).literal()};
    }

    // The range 1 to 4 fits the buffer and 1 is a possible position, so only the record can be the
    // cause of a failure. Closing comes last, so that a record accepted by mistake still meets the
    // other primitives while its file is open.
    void expectEveryPrimitiveRefuses(const Literal& file) const {
        const Handle buffer = make("....");
        for (const char* name : {"primitiveFileRead", "primitiveFileWrite"})
            EXPECT_EQ(call(name, nil, file, buffer, 1, 4), failure) << name << " " << file;
        for (const char* name : {"primitiveFileSetPosition", "primitiveFileTruncate"})
            EXPECT_EQ(call(name, nil, file, 1), failure) << name << " " << file;
        for (const char* name : {"primitiveFileGetPosition", "primitiveFileSize", "primitiveFileAtEnd",
                                 "primitiveFileFlush", "primitiveFileClose"})
            EXPECT_EQ(call(name, nil, file), failure) << name << " " << file;
        EXPECT_EQ(buffer, "....");
    }

    ScratchDirectory scratch;
    std::vector<Handle> opened;
};
GORVEL_RUN_BOTH_WAYS(Files);

TEST_P(Files, OnlyAWritableOpenMakesAMissingFile) {
    EXPECT_EQ(open(path("new"), false), failure);
    EXPECT_FALSE(fs::exists(path("new")));
    EXPECT_EQ(stateOf(open(path("new"), true)), (Literals{0, 0, true}));
    // The first writer is still open here, since the fixture holds its record. It shuts out a
    // second writer but not a reader.
    EXPECT_EQ(open(path("new"), true), failure) << "a second writer";
    EXPECT_NE(open(path("new"), false), failure);
}

TEST_P(Files, ANameThatFindsNoMemoryFailsThePrimitive) {
    // Long enough that no request of the test's own comes near it.
    const std::string name = path(std::string(150, 'n').c_str());
    writeFile(name, "a");
    // The operands are made before memory is limited, so that the primitive's own requests are the
    // ones that fail. A limit of one less than the name's length is just too little for a copy of
    // the name.
    const Literals operands{nil, make(name), false};
    close(open(name, false));
    EXPECT_TRUE(failsForWantOfMemory(
        name.size() - 1, [&] { return Machine::callInWith("FilePlugin", "primitiveFileOpen", operands); }));
    EXPECT_NE(open(name, false), failure);
}

TEST_P(Files, ARecordHoldsSessionModeAndSizeUntilItIsClosed) {
    const Handle file = openWith("hello", true);
    const uint32_t session = exported<uint32_t()>("getThisSession")();
    EXPECT_EQ(file.className(), "ByteArray");
    // The handle can't be known beforehand, so that word is compared with itself. The others are
    // the session, 1 for writable, a zero, and the size of "hello" followed by zeros.
    EXPECT_EQ(file.elements<uint32_t>(),
              (std::vector<uint32_t>{file.body<uint32_t>()[HandleWord], session, 1, 0, 5, 0, 0, 0}));
    EXPECT_EQ(call("primitiveFileClose", 7, file), 7);
    // Closing wipes the record in place, so the image is left with nothing that looks like an open
    // file.
    EXPECT_EQ(file, zeroBytes(32));
}

TEST_P(Files, WritingAndTruncatingKeepTheRestAndTheSizeUpToDate) {
    const Handle file = openWith("abcdef", true);
    // Elements 2 and 3 of "xyz" replace the first two bytes, which gives "yzcdef".
    EXPECT_EQ(call("primitiveFileWrite", nil, file, "xyz", 2, 2), 2);
    EXPECT_EQ(stateOf(file), (Literals{6, 2, false}));
    EXPECT_EQ(call("primitiveFileSetPosition", 7, file, 5), 7);
    // The second word holds the bytes "1234" in little-endian order. Written at position 5 they
    // replace the "f" and extend the file to 9 bytes, but the answer is 1 because elements are
    // counted, not bytes.
    EXPECT_EQ(call("primitiveFileWrite", nil, file, std::vector<uint32_t>{0, 0x34333231}, 2, 1), 1);
    EXPECT_EQ(stateOf(file), (Literals{9, 9, true}));
    EXPECT_EQ(call("primitiveFileTruncate", 7, file, 8), 7);
    EXPECT_EQ(stateOf(file), (Literals{8, 8, true}));
    EXPECT_EQ(call("primitiveFileFlush", 7, file), 7);
    EXPECT_EQ(readTextFile(path("file")), "yzcde123");

    // Setting a position past the end does not extend the file, and such a position does not count
    // as the end.
    call("primitiveFileSetPosition", nil, file, 20);
    EXPECT_EQ(stateOf(file), (Literals{8, 20, false}));
}

// The image may copy a record, or write into it.
TEST_P(Files, AWriteThroughAnyCopyOfARecordLearnsTheFilesSize) {
    const Handle file = openWith("abcdef", true);
    // The copy is taken while the record still says 6 bytes, so it is out of date as soon as the
    // original extends the file to 10.
    const Handle copy = make(file.literal());
    const auto sizeAfterWriting = [&](const Handle& record, int position) {
        EXPECT_EQ(call("primitiveFileSetPosition", 7, record, position), 7);
        EXPECT_EQ(call("primitiveFileWrite", nil, record, "wxyz", 1, 4), 4);
        return call("primitiveFileSize", nil, record);
    };
    EXPECT_EQ(sizeAfterWriting(file, 6), 10);
    EXPECT_EQ(sizeAfterWriting(copy, 0), 10) << "a copy that knew of 6 bytes";
    copy.body<uint32_t>()[SizeWord] = 1000;
    EXPECT_EQ(sizeAfterWriting(copy, 2), 10);
    // Writing 4 bytes at 12 leaves a gap of two bytes after the old end at 10 and makes the size
    // 16.
    EXPECT_EQ(sizeAfterWriting(file, 12), 16) << "past the end";
    EXPECT_EQ(fs::file_size(path("file")), 16U);
}

TEST_P(Files, AReadAnswersWholeElements) {
    const Handle file = openWith("ab1234567", false);
    const Handle bytes = make("....");
    const Handle words = make(zeroWords(3));
    EXPECT_EQ(call("primitiveFileRead", nil, file, bytes, 2, 2), 2);
    EXPECT_EQ(bytes, ".ab.");
    // Two words need 8 bytes but only 7 are left. One word is complete, so the answer is 1, and
    // the next read answers 0 because the three odd bytes have been consumed too.
    EXPECT_EQ(call("primitiveFileRead", nil, file, words, 2, 2), 1);
    EXPECT_EQ(words.body<uint32_t>()[1], 0x34333231U);
    EXPECT_EQ(call("primitiveFileRead", nil, file, bytes, 1, 4), 0);
}

TEST_P(Files, ARangeOutsideTheBufferMovesNothing) {
    // With 64 bytes in the file, even a read of ten words could be satisfied, so a refusal can't
    // come from a lack of data.
    const std::string contents(64, 'x');
    const Handle file = openWith(contents, true);
    const Handle words = make(zeroWords(4));
    // The buffer has 4 words. Several of these ranges would pass a check done in 32 bits: 1 +
    // 0xFFFFFFFF and 0xFFFFFFFE + 2 both wrap to 0, and 0x40000001 words of 4 bytes wrap to 4
    // bytes.
    const std::pair<Literal, Literal> ranges[] = {
        {1, 10}, {0, 1}, {4, 2}, {1, -1}, {2, 0xFFFFFFFFU}, {0xFFFFFFFFU, 2}, {1, 0x40000001}, {nil, 1}};
    for (const char* name : {"primitiveFileRead", "primitiveFileWrite"}) {
        for (const auto& [start, count] : ranges)
            EXPECT_EQ(call(name, nil, file, words, start, count), failure) << start << ", " << count;
        EXPECT_EQ(call(name, nil, file, arrayOf({1}), 1, 1), failure);
        // An empty range just after the last element is valid and moves nothing.
        EXPECT_EQ(call(name, nil, file, words, 5, 0), 0);
    }
    EXPECT_EQ(words, zeroWords(4));
    EXPECT_EQ(stateOf(file), (Literals{64, 0, false}));
}

TEST_P(Files, APositionMustBeOneThatAFileCanHave) {
    const Handle file = openWith("abc", true);
    // Besides a negative number, these are the first value past a signed 64-bit integer and a
    // nine-byte integer whose lower eight bytes alone would make a possible position.
    for (const Literal& position :
         Literals{-1, uint64_t{1} << 63, largeInteger(false, std::vector<uint8_t>(9, 1))})
        for (const char* name : {"primitiveFileSetPosition", "primitiveFileTruncate"})
            EXPECT_EQ(call(name, nil, file, position), failure) << position;
    EXPECT_EQ(stateOf(file), (Literals{3, 0, false}));
}

// The system refuses to flush a file that is open for reading.
TEST_P(Files, AFileOpenedForReadingStaysAsItIsWhateverTheRecordClaims) {
    const Handle file = openWith("abc", false);
    for (const uint32_t claimsWritable : {0, 1}) {
        // The record lies in the image's memory, so its writable word can be changed at will. What
        // the file allows must not depend on it.
        file.body<uint32_t>()[WritableWord] = claimsWritable;
        EXPECT_EQ(call("primitiveFileWrite", nil, file, "x", 1, 1), failure);
        EXPECT_EQ(call("primitiveFileTruncate", nil, file, 1), failure);
        EXPECT_EQ(call("primitiveFileFlush", nil, file), failure);
        EXPECT_EQ(stateOf(file), (Literals{3, 0, false}));
    }
}

TEST_P(Files, ForgedStaleAndClosedRecordsAreRefused) {
    const Handle first = openWith("abcd", true);
    // Taken before the close, which wipes the record itself. It is thus a complete record of this
    // session whose file is gone.
    const Literal copy = first.literal();
    close(first);
    // The system is likely to give this file the handle that the first one had.
    const Handle file = open(path("file"), true);
    // Builds a new record with one word altered, so the good record stays usable for the checks
    // that follow.
    const auto changed = [&](RecordWord word, uint32_t value) {
        auto words = file.elements<uint32_t>();
        words[word] = value;
        return byteObject("ByteArray", words);
    };
    // Besides altered words, the list has a record one byte too short, the right words in an
    // object that is not a ByteArray, and a plain number.
    for (const Literal& record :
         Literals{copy, first, changed(HandleWord, 0), changed(HandleWord, ~0U), changed(HandleWord, 1 << 20),
                  changed(SessionWord, file.body<uint32_t>()[SessionWord] + 1), zeroBytes(31),
                  file.elements<uint32_t>(), 3})
        expectEveryPrimitiveRefuses(record);
    // The refused calls include closing, so this also shows that none of them closed or moved the
    // file that is really open.
    EXPECT_EQ(stateOf(file), (Literals{4, 0, false}));
    EXPECT_EQ(readTextFile(path("file")), "abcd");
}

TEST_P(Files, ARefusedReadFailsButTheEndOfAPipeDoesNot) {
    const Handle buffer = make("....");
    // The process id keeps test processes that run at the same time from sharing a pipe.
    const std::string name = R"(\\.\pipe\gorvel-file-)" + std::to_string(GetCurrentProcessId());
    host::FileHandle pipe{CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX, 0, 2, 64, 64, 0, nullptr)};
    const Handle ended = open(name, false);
    DWORD count = 0;
    ASSERT_TRUE(WriteFile(pipe.get(), "ab", 2, &count, nullptr));
    EXPECT_EQ(call("primitiveFileRead", nil, ended, buffer, 1, 4), 2);
    // Once the server's end is closed, Windows reports a broken pipe to the reader. The primitive
    // must take that as the end of the file and answer 0, whereas the disconnection below is an
    // error.
    pipe.reset();
    EXPECT_EQ(call("primitiveFileRead", nil, ended, buffer, 1, 4), 0);
    close(ended);

    pipe.reset(CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX, 0, 2, 64, 64, 0, nullptr));
    const Handle cutOff = open(name, false);
    ASSERT_TRUE(DisconnectNamedPipe(pipe.get()));
    EXPECT_EQ(call("primitiveFileRead", nil, cutOff, buffer, 1, 4), failure);
}

// Whatever the record claims of its mode.
TEST_P(Files, AFlushAnswersWhatTheSystemAnswers) {
    const std::string name = R"(\\.\pipe\gorvel-flush-)" + std::to_string(GetCurrentProcessId());
    host::FileHandle pipe{CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX, 0, 1, 64, 64, 0, nullptr)};
    const Handle file = open(name, true);
    file.body<uint32_t>()[WritableWord] = 0;
    // Flushing a pipe waits until the other end has read everything. Nothing was written here, so
    // it returns at once.
    EXPECT_EQ(call("primitiveFileFlush", 7, file), 7);
    ASSERT_TRUE(DisconnectNamedPipe(pipe.get()));
    EXPECT_EQ(call("primitiveFileFlush", 7, file), failure);
}

TEST_P(Files, RenamingNeverReplacesAndDeletingNeedsAFile) {
    writeFile(path("a"), "a");
    writeFile(path("b"), "b");
    EXPECT_EQ(call("primitiveFileRename", 7, path("a"), path("b")), failure);
    EXPECT_EQ(call("primitiveFileDelete", 7, path("b")), 7);
    EXPECT_EQ(call("primitiveFileDelete", 7, path("b")), failure);
    EXPECT_EQ(call("primitiveFileRename", 7, path("a"), path("b")), 7);
    EXPECT_EQ(readTextFile(path("b")), "a");
    EXPECT_FALSE(fs::exists(path("a")));
}

TEST_P(Files, ANameIsNeverCutShort) {
    // 259 characters and a terminator fill the 260 of MAX_PATH, so one more character is too many.
    std::string longest = path("n");
    longest.resize(259, 'n');
    writeFile(path("a"), "a");
    // Cut short, the first name would become the longest valid one, and the second would end at
    // its NUL after 100 characters. Either could then create or rename a file that was not asked
    // for.
    for (const std::string& name : {longest + "x", longest.substr(0, 100) + '\0' + "x"}) {
        EXPECT_EQ(open(name, true), failure);
        EXPECT_EQ(call("primitiveDirectoryCreate", nil, name), failure);
        EXPECT_EQ(call("primitiveFileRename", nil, path("a"), name), failure);
    }
    // Only "a" may be there, which shows that no shortened name was created.
    EXPECT_EQ(std::distance(fs::directory_iterator{scratch.path()}, {}), 1);

    EXPECT_EQ(call("primitiveFileRename", nil, path("a"), longest), nil);
    // The file with the 259-character name exists now. A name cut to that length would delete it,
    // and the deletion after this one would fail.
    EXPECT_EQ(call("primitiveFileDelete", nil, longest + "x"), failure);
    EXPECT_EQ(call("primitiveFileDelete", nil, longest), nil);
}

TEST_P(Files, OtherModulesCanOpenAFileByANameThatLiesInTheHeap) {
    auto* const openFile = exported<Oop(const char*, int32_t, int, int)>("fileOpenNamesizewritesecure");
    writeFile(path("file"), "abc");
    // The extra "x" takes the place of a terminator. With the length less one the name is that of
    // the existing file; with the full length it names a missing one, so the function must go by
    // the length it is given.
    const Handle name = make(path("file") + "x");
    const auto length = static_cast<int32_t>(name.size());
    opened.push_back(Handle::of(openFile(name.body<char>().data(), length - 1, 0, 1)));
    EXPECT_FALSE(takeFailure());
    EXPECT_EQ(call("primitiveFileSize", nil, opened.back()), 3);
    openFile(name.body<char>().data(), length, 0, 1);
    EXPECT_TRUE(takeFailure());
}

TEST_P(Files, HaveNoTypeOrCreator) {
    // Setting checks that both codes have four characters and otherwise does nothing, even for a
    // file that doesn't exist. Getting fails with good codes as well.
    EXPECT_EQ(call("primitiveDirectorySetMacTypeAndCreator", 7, "name", "TEXT", "abcd"), 7);
    EXPECT_EQ(call("primitiveDirectorySetMacTypeAndCreator", 7, "name", "TEX", "abcd"), failure);
    EXPECT_EQ(call("primitiveDirectoryGetMacTypeAndCreator", 7, "name", "TEXT", "abcd"), failure);
}

}  // namespace
}  // namespace gorvel::test
