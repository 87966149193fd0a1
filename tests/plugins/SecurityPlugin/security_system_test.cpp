// The three switches on the real program: what they forbid, and who can turn them on again.
#include <map>

#include "tests/support/wine/image_test.h"
#include "tests/win32/program_fixture.h"

namespace gorvel::test {
namespace {

namespace fs = std::filesystem;

Expr file(const std::string& name, const auto&... arguments) {
    return named("FilePlugin", "primitive" + name, nil, arguments...);
}
Expr unloadSecurity() { return primitive(571, nil, "SecurityPlugin"); }

class Security : public ImageTest {
protected:
    Security() {
        // The name alicex begins with alice, so a comparison of mere beginnings would let it
        // through. bob/empty is there for DirectoryDelete, since a directory with files in it
        // could not be removed anyway.
        for (const char* directory : {"alice", "alicex", "bob", "bob/empty"})
            fs::create_directory(disk / directory);
        for (const char* name : {"alice/own", "alicex/secret", "bob/secret"}) writeFile(disk / name, name);
        writeFile(gorvel / "Gorvel.ini", "[Security]\nUserDirectory=" + sandbox + "\n");
    }

    std::map<fs::path, std::string> contentsOfDisk() const {
        std::map<fs::path, std::string> contents;
        // Directories count too, with empty contents, so that one made or removed shows up in a
        // comparison.
        for (const auto& entry : fs::recursive_directory_iterator{disk.path()})
            contents[entry] = entry.is_directory() ? "" : readTextFile(entry);
        return contents;
    }

    // Reports the answer of every primitive that could read or change a directory with a file "secret" in it.
    void attack(const std::string& directory) const {
        // Names are appended as they are, so directory has to end with a separator.
        const Variable secret = directory + "secret";
        const Variable added = directory + "added";
        const Variable own = sandbox + "\\own";
        report(file("FileOpen", secret, false));
        report(file("FileOpen", added, true));
        report(named("AsynchFilePlugin", "primitiveAsyncFileOpen", nil, added, true, 0));
        // The first renaming leads out of the sandbox and the second into it, so source and target
        // are each tested with the other one allowed.
        report(file("FileRename", own, added));
        report(file("FileRename", secret, sandbox + "\\stolen"));
        report(file("FileDelete", secret));
        report(file("DirectoryCreate", added));
        report(file("DirectoryDelete", directory + "empty"));
        // A lookup that is kept out answers nil rather than failing; reporting that as a failure
        // lets callers expect nine equal answers.
        report(choose(file("DirectoryLookup", directory, 1).isNil(), failure, "listed"));
    }

    ScratchDirectory disk;
    const std::string sandbox = windowsPath(disk / "alice");
};

TEST_F(Security, WithoutFileAccessNoRoadLeadsOutOfTheSandbox) {
    const auto before = contentsOfDisk();
    // These are a neighbour, one whose name merely extends the sandbox's, and three detours
    // through the parent directory, two of them with forward slashes.
    const std::string roads[] = {windowsPath(disk / "bob") + "\\", sandbox + "x\\", sandbox + "\\..\\bob\\",
                                 sandbox + "/../bob/", sandbox + "\\./../bob/"};
    const Literals answers = reportOf([&] {
        // The ban has to outlast both attempts to shed it: unloading SecurityPlugin is refused,
        // while unloading FilePlugin works but must not bring access back.
        file("DisableFileAccess").orStop();
        report(unloadSecurity());
        primitive(571, nil, "FilePlugin").orStop();
        for (const std::string& road : roads) attack(road);
    });
    // One refused unloading and nine answers for each of five roads make 46.
    EXPECT_EQ(answers, Literals(1 + 9 * std::size(roads), failure));
    EXPECT_EQ(contentsOfDisk(), before);
}

TEST_F(Security, UnloadingTheModuleBeforehandOpensNoRoad) {
    const Literals answers = reportOf([&] {
        // This question loads FilePlugin while nothing is forbidden yet; the ban comes only after
        // SecurityPlugin has been unloaded, and must hold all the same.
        file("HasFileAccess").orStop();
        unloadSecurity().orStop();
        file("DisableFileAccess").orStop();
        attack(windowsPath(disk / "bob") + "\\");
    });
    EXPECT_EQ(answers, Literals(9, failure));
}

TEST_F(Security, TheSandboxItselfStaysUsable) {
    const Literals answers = reportOf([&] {
        // With or without an argument, it answers its receiver.
        report(named("FilePlugin", "primitiveDisableFileAccess", 7));
        report(named("FilePlugin", "primitiveDisableFileAccess", 7, 8));
        report(file("HasFileAccess"));
        report(named("SecurityPlugin", "primitiveGetUntrustedUserDirectory"));
        // The lookup comes before sub is made, while own is the only entry.
        report(file("DirectoryLookup", sandbox, 1).at(1));
        file("DirectoryCreate", sandbox + "\\sub").orStop();
        file("FileRename", sandbox + "\\own", sandbox + "\\sub\\moved").orStop();
        // Opening for writing keeps what is there, so the five characters replace only the start
        // of "alice/own".
        file("FileWrite", file("FileOpen", sandbox + "\\sub\\moved", true), "ALICE", 1, 5).orStop();
    });
    EXPECT_EQ(answers, (Literals{7, 7, false, sandbox, "own"}));
    EXPECT_EQ(readTextFile(disk / "alice/sub/moved"), "ALICE/own");
}

TEST_F(Security, WithoutImageWritesThereIsNoSnapshotAndNoNewName) {
    const Literals answers = reportOf([] {
        report(named("SecurityPlugin", "primitiveCanWriteImage"));
        report(named("SecurityPlugin", "primitiveDisableImageWrite", 7));
        report(named("SecurityPlugin", "primitiveCanWriteImage"));
        report(unloadSecurity());
        report(primitive(121, nil, "other.image"));
        // The snapshot's answer is not reported; the unchanged image file tells that nothing was
        // written.
        primitive(97);
    });
    EXPECT_EQ(answers, (Literals{true, 7, false, failure, failure}));
    EXPECT_TRUE(readFile(gorvel / "test.image") == image.bytes());
}

TEST_F(Security, WithoutSocketAccessNothingIsMadeConnectedOrListenedOn) {
    const auto network = [](const std::string& name, const auto&... arguments) {
        return named("SocketPlugin", "primitive" + name, 7, arguments...);
    };
    const Literals answers = reportOf([&] {
        network("InitializeNetwork", 0).orStop();
        // Made before the ban, the socket still answers for its state afterwards, so the failures
        // to connect and listen do not come from a bad handle.
        const Variable socket = network("SocketCreate", 0, 1, 0, 0, 0).orStop();
        report(network("DisableSocketAccess"));
        report(network("HasSocketAccess"));
        report(network("SocketConnectionStatus", socket));
        report(unloadSecurity());
        report(network("SocketCreate", 0, 0, 0, 0, 0));
        report(network("SocketConnectToPort", socket, std::vector<uint8_t>{127, 0, 0, 1}, 9));
        report(network("SocketListenOnPort", socket, 0));
        report(network("SocketListenOnPortBacklog", socket, 0, 4));
    });
    EXPECT_EQ(answers, (Literals{7, false, 2, failure, failure, failure, failure, failure}));
}

TEST_F(Security, TheMenuTurnsAnAccessOffAtOnceAndOnOnlyAfterThreeWarnings) {
    // Windows uses the low four bits of a system command itself, so the items are multiples of 16.
    enum Item { FileAccess = 208, ImageWrites = 224, SocketAccess = 240 };

    // The image reports the three switches, as digits, whenever they have changed.
    launch.arguments = {"test.image"};
    WindowsProcess process = start([] {
        // No sum of the digits is -1, so the first state is reported at once.
        Variable last = -1;
        forever([&] {
            const Variable now = choose(file("HasFileAccess"), 100, 0) +
                                 choose(named("SecurityPlugin", "primitiveCanWriteImage"), 10, 0) +
                                 choose(named("SocketPlugin", "primitiveHasSocketAccess"), 1, 0);
            ifTrue(now != last, [&] { report(now); });
            last = now;
            Expr{nil}.send("mouseButtons");
            delay(5);
        });
    });
    EXPECT_EQ(awaitReport(process, 0), 111);
    const Window window = process.waitForWindow("Gorvel!");
    const auto select = [&](Item item, const std::vector<std::pair<std::string, std::string>>& answers = {}) {
        // Posting returns at once, which leaves this thread free to answer the boxes that the
        // command opens.
        process.post(window, SystemCommandMessage, item);
        for (const auto& [warning, button] : answers)
            EXPECT_THAT(answerBox(process, "Gorvel Security Alert", button), HasSubstr(warning));
    };

    select(ImageWrites);
    EXPECT_EQ(awaitReport(process, 1), 101);
    // A "No" changes nothing and so causes no report: number 2 comes from the sockets alone, and
    // its middle digit shows that image writes are still off.
    select(ImageWrites, {{"to write the image is", "No"}});
    select(SocketAccess);
    EXPECT_EQ(awaitReport(process, 2), 100);
    select(SocketAccess, {{"to use sockets is", "No"}});
    select(FileAccess);
    EXPECT_EQ(awaitReport(process, 3), 0);
    select(FileAccess, {{"to access arbitrary files is", "Yes"}, {"WIPE OUT", "No"}});
    select(FileAccess, {{"arbitrary files", "Yes"}, {"WIPE OUT", "Yes"}, {"last chance", "Yes"}});
    EXPECT_EQ(awaitReport(process, 4), 100);
}

}  // namespace
}  // namespace gorvel::test
