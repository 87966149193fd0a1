// Paths, and the calls on image files.
#include <gtest/gtest.h>
#include <windows.h>

#include "core/host.h"
#include "gorvel/win32/threads.h"
#include "tests/support/utilities/files.h"
#include "tests/support/utilities/waiting.h"
#include "win32/startup_paths.h"

namespace gorvel::host {
namespace {

// Tests how file names are checked, expanded and combined, and how image files are opened,
// written, replaced and read, on real files in a scratch directory. The last test needs two
// threads: a short read blocks in a warning box, while a second thread finds that box and presses
// its buttons through ownWarning and answerWarning.
class Paths : public testing::Test {
protected:
    // Backslashes throughout, so that the result can be compared with paths that Windows returns.
    std::string pathOf(const std::string& name) const { return (scratch / name).make_preferred().string(); }

    test::ScratchDirectory scratch;
};

TEST_F(Paths, ANameThatWouldBeCutIsRefused) {
    // 259 characters and the terminating null just fill MAX_PATH, which is 260. A null inside the
    // name is refused too, as a C string would end there and name another file.
    EXPECT_TRUE(systemPath(std::string(259, 'a')));
    EXPECT_FALSE(systemPath(std::string(260, 'a')));
    EXPECT_FALSE(systemPath(std::string_view{"a\0b", 3}));

    std::string name = pathOf("a");
    name.resize(260, 'a');
    EXPECT_EQ(imageFileOpen(name.c_str(), "wb"), ImageFileHandle::None);
    // Had the name been cut instead of refused, "wb" would have left a file here.
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

TEST_F(Paths, ShortNamesAreExpanded) {
    std::filesystem::create_directory(scratch / "A long directory name");
    const std::string path = pathOf("A long directory name\\a long name.image");
    test::writeFile(path, "");
    char shortPath[MAX_PATH];
    GetShortPathNameA(path.c_str(), shortPath, sizeof shortPath);
    // On a volume without short names both paths would be equal, and the test would prove nothing.
    ASSERT_NE(shortPath, path);
    EXPECT_EQ(expandShortPathNames(shortPath), path);
}

TEST_F(Paths, ANewImageNameKeepsTheDirectoryUnlessItHasOne) {
    setImageName("C:\\images\\old.image");
    ioSetImageName("new.image");
    EXPECT_EQ(imageName(), "C:\\images\\new.image");
    // Unlike systemPath, this cuts a long name: the directory's 10 characters and 249 of the 300
    // make 259.
    ioSetImageName(std::string(300, 'a'));
    EXPECT_EQ(imageName(), "C:\\images\\" + std::string(249, 'a'));
    ioSetImageName("other\\new.image");
    EXPECT_EQ(imageName(), "other\\new.image");
}

TEST_F(Paths, AnImageFileIsWrittenReplacedAndRead) {
    const std::string temporary = pathOf("new");
    const std::string target = pathOf("old");
    test::writeFile(target, "a longer, older image");
    EXPECT_EQ(imageFileOpen(target.c_str(), "ab"), ImageFileHandle::None);
    EXPECT_EQ(imageFileOpen(temporary.c_str(), "rb"), ImageFileHandle::None);

    ImageFileHandle file = imageFileOpen(temporary.c_str(), "wb");
    // The result counts items, not bytes: two items of 4.
    EXPECT_EQ(imageFileWrite("abcdefgh", 4, 2, file), 2U);
    // Going back to 6 before closing drops "gh". The file opened for reading below is closed at
    // position 4 and must keep all 6 bytes.
    imageFileSeek(file, 6);
    EXPECT_TRUE(imageFileClose(file));
    EXPECT_TRUE(imageFileReplace(temporary.c_str(), target.c_str()));
    EXPECT_EQ(test::readTextFile(target), "abcdef") << "closing ends the file where it stands";

    file = imageFileOpen(target.c_str(), "rb");
    char read[3] = "";
    imageFileSeek(file, 2);
    EXPECT_EQ(imageFileRead(read, 2, 1, file), 1U);
    EXPECT_STREQ(read, "cd");
    EXPECT_EQ(imageFilePosition(file), 4U);
    EXPECT_TRUE(imageFileClose(file));
    EXPECT_EQ(test::readTextFile(target), "abcdef");
}

TEST_F(Paths, AReadOnlyImageIsNotReplaced) {
    const std::string temporary = pathOf("new");
    const std::string target = pathOf("old");
    test::writeFile(temporary, "new");
    test::writeFile(target, "old");
    ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(imageFileReplace(temporary.c_str(), target.c_str()));
    EXPECT_EQ(test::readTextFile(target), "old");
    // Windows does not delete a read-only file, so the attribute has to go before the directory
    // can be cleared.
    SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// This program's warning, if it shows one. The 32-bit and 64-bit tests run side by side on one desktop.
HWND ownWarning() {
    // Each search starts behind the last box found, so another process's warning is passed over
    // and not found again.
    for (HWND box = nullptr; (box = FindWindowExA(nullptr, box, "#32770", "Gorvel Warning"));) {
        DWORD owner = 0;
        GetWindowThreadProcessId(box, &owner);
        if (owner == GetCurrentProcessId()) return box;
    }
    return nullptr;
}

// Presses a button of this program's next warning, and answers the warning's text.
std::string answerWarning(int button) {
    HWND box = nullptr;
    // Until the box exists the handle is null, which IsWindowVisible answers with false, so the
    // wait goes on.
    EXPECT_TRUE(test::eventually([&] { return IsWindowVisible(box = ownWarning()); }));
    constexpr int TextControl = 0xFFFF;
    char text[100] = "";
    GetDlgItemTextA(box, TextControl, text, sizeof text);
    PostMessageA(box, WM_COMMAND, static_cast<WPARAM>(button), 0);
    // Without this wait, the next call could find the same box again and answer it twice.
    EXPECT_TRUE(test::eventually([&] { return !IsWindow(box); }));
    return text;
}

TEST_F(Paths, AShortReadIsRepeatedUntilTheUserGivesUp) {
    test::writeFile(pathOf("short"), "0123456789");
    const ImageFileHandle file = imageFileOpen(pathOf("short").c_str(), "rb");
    // Retry and Ignore each bring the warning back with the same count, so the read starts over
    // from the same place. Abort ends it, and the 10 bytes count as 2 whole items of 4.
    Thread user{[] {
        for (const int button : {IDRETRY, IDIGNORE, IDABORT})
            EXPECT_EQ(answerWarning(button), "Image file read problem (10 out of 16 bytes read)");
    }};
    char buffer[16];
    EXPECT_EQ(imageFileRead(buffer, 4, 4, file), 2U);
    EXPECT_TRUE(user.join(INFINITE));
    imageFileClose(file);
}

}  // namespace
}  // namespace gorvel::host
