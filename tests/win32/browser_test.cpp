// The connection to a browser, which browser_peer plays. That answers with the URL unless the URL says
// otherwise.
#include "tests/win32/program_fixture.h"

namespace gorvel::test {
namespace {

// The name is completed here, so plugin("RequestState", id) calls primitivePluginRequestState,
// with nil passed ahead of the arguments.
Expr plugin(const std::string& name, const auto&... arguments) {
    return named("", "primitivePlugin" + name, nil, arguments...);
}

class Browser : public Program {
protected:
    Browser() : answered{image.addExternalSemaphore()} {
        // The test's image gets fetch: as a method of its own. It starts a stream request that
        // signals the shared semaphore when answered, and gives back the state that outcomeOf
        // reads.
        image.define("UndefinedObject", "fetch:", [&](Expr, Expr url) {
            return outcomeOf(plugin("RequestURLStream", url, answered.index).orStop());
        });
    }

    // Waits for the answer to a request, destroys the request and gives the state that it had.
    Expr outcomeOf(const Expr& request) const {
        // The id is kept because two more primitives need it after the request has been made.
        const Variable id = request;
        // The state is read only after the signal, and before the request is destroyed, because a
        // destroyed id makes RequestState fail.
        Expr{answered.semaphore}.send("wait");
        const Variable state = plugin("RequestState", id);
        plugin("DestroyRequest", id).orStop();
        return state;
    }

    static Expr fetch(const std::string& url) { return machine().send("fetch:", url); }

    // The browser's lines are the output, and the image's the errors.
    Outcome runInBrowser(const Statements& main) {
        image.main([&] {
            // Left alone, the machine looks at its messages only twice a second.
            block([] { forever([] { machine().send("mouseButtons"); }); }).send("forkAt:", MainPriority - 1);
            // Requests fail while there is no browser, so the test's own statements wait here
            // until the connection is up.
            whileTrue(!plugin("BrowserReady").orStop(), [] { delay(5); });
            main();
        });
        image.save(installation / "test.image");
        // The peer is the program that is run, and it gets the command line of the VM as its
        // arguments.
        return runWindowsProgram(installation.add("browser_peer.exe"),
                                 {.arguments = {"Gorvel.exe", "test.image"}, .display = &display});
    }

    // This must stay declared before the semaphore, whose initialiser registers it with the image;
    // members are constructed in the order of declaration.
    Image image;
    ExternalSemaphore answered;
    PrivateDisplay display;
};

TEST_F(Browser, ReceivesEachKindOfRequestAndAnswersIt) {
    const Outcome outcome = runInBrowser([&] {
        // This request is left undestroyed and so keeps id 0. Each later one gets id 1 and is
        // destroyed before the next starts, which is why every expected browser line says "request
        // 1".
        show(plugin("RequestState", plugin("RequestURLStream", "wait", 0)));
        show(fetch("file"));
        show(outcomeOf(plugin("RequestURL", "page", "frame", answered.index)));
        // A nil target reaches the browser as an empty one, and the data is large enough to show
        // that a long post arrives whole.
        show(outcomeOf(plugin("PostURL", "form", nil, zeroBytes(100'000), answered.index)));
        // Empty data is still a post: the browser must report 0 bytes here, not "no data" as it
        // does for the requests that only get a page.
        show(outcomeOf(plugin("PostURL", "refuse", "top", "", answered.index)));
        show(fetch("pending"));
    });
    EXPECT_EQ(outcome.output,
              "browser: connected to process -1\n"
              "browser: request 1 for [file] in [] with no data\n"
              "browser: request 1 for [page] in [frame] with no data\n"
              "browser: request 1 for [form] in [] with 100000 bytes\n"
              "browser: request 1 for [refuse] in [top] with 0 bytes\n"
              "browser: request 1 for [pending] in [] with no data\n");
    // The states have three values: nil for "wait", which has no answer yet, true for the file,
    // page and form, false for "refuse", and nil again for "pending", even though its semaphore
    // was signalled.
    EXPECT_EQ(outcome.errors, "nil\ntrue\ntrue\ntrue\nfalse\nnil\n" + ShutDown);
    EXPECT_EQ(outcome.status, 0);
}

TEST_F(Browser, AnAnsweredFileCanBeReadEvenWithoutFileAccess) {
    writeFile(installation / "download", "hello");
    const Outcome outcome = runInBrowser([&] {
        const auto file = [](const std::string& name, const auto&... arguments) {
            return named("FilePlugin", "primitive" + name, nil, arguments...);
        };
        // Unlike outcomeOf, this leaves the request in place, because RequestFileHandle needs a
        // live id.
        const auto download = [&](const std::string& url) {
            const Variable id = plugin("RequestURLStream", url, answered.index).orStop();
            Expr{answered.semaphore}.send("wait");
            return plugin("RequestFileHandle", id);
        };
        // File access is switched off before the download, so a read that works afterwards owes
        // nothing to the ordinary permission to open files.
        file("DisableFileAccess").orStop();
        const Variable record = download(pathOf("download"));
        // FileRead overwrites this buffer in place: five characters starting at index 1 turn
        // "12345" into "hello".
        const Variable text = "12345";
        // The three values shown are the count read, the buffer after the read, and whether
        // writing to the same record failed. The handle is for reading only.
        show(file("FileRead", record, text, 1, 5), text, file("FileWrite", record, text, 1, 5).is(failure));
        show(download(pathOf("missing")).is(failure));
    });
    EXPECT_EQ(outcome.errors, "5 hello true\ntrue\n" + ShutDown);
}

TEST_F(Browser, GarbageOnThePipeFailsOnlyItsOwnRequest) {
    const Outcome outcome = runInBrowser([] {
        // The requests share one connection, so the later ones also show that the VM finds its
        // place in the stream again after the bad answers. Only "negative" and "unfinished" end
        // with false.
        for (const char* url : {"negative", "unfinished", "strays", "large", "last"}) show(url, fetch(url));
    });
    EXPECT_EQ(outcome.errors,
              "negative false\nunfinished false\nstrays true\nlarge true\nlast true\n" + ShutDown);
}

TEST_F(Browser, BadRequestsAndIdsFail) {
    const Outcome outcome = runInBrowser([] {
        const auto fails = [](const Expr& call) { return call.is(failure); };
        // Leading spaces and mixed case must not hide a file URL. The other calls have a URL that
        // is no string, or nil where the semaphore index belongs.
        show(fails(plugin("RequestURLStream", "  FiLe:///secret", 0)),
             fails(plugin("RequestURLStream", 7, 0)), fails(plugin("RequestURL", "page", nil, 0)),
             fails(plugin("PostURL", "page", nil, "data", nil)));
        // Ids are handed out from 0 upwards, and none is destroyed here, so the loop takes all
        // 128. That the first is 0 also shows that the refused calls above used none up.
        forRange(0, 127,
                 [](Expr id) { ifTrue(plugin("RequestURLStream", "wait", 0) != id, [] { stop("id"); }); });
        // The table is full, so one more request fails. Request 5 exists but has no answer yet, so
        // it has no file to give.
        show(fails(plugin("RequestURLStream", "wait", 0)), fails(plugin("RequestFileHandle", 5)));
        // Freeing 5 makes it the one unused id within the range. The loop below tries it between
        // -1 and 128, the nearest ids outside the range.
        plugin("DestroyRequest", 5).orStop();
        for (const char* name : {"RequestState", "DestroyRequest", "RequestFileHandle"})
            show(fails(plugin(name, -1)), fails(plugin(name, 5)), fails(plugin(name, 128)));
        // The only free place is used again, so this shows 5.
        show(plugin("RequestURLStream", "wait", 0));
    });
    EXPECT_EQ(
        outcome.errors,
        "true true true true\ntrue true\ntrue true true\ntrue true true\ntrue true true\n5\n" + ShutDown);
}

TEST_F(Browser, SizesTheWindowAndGetsItBackAfterFullScreen) {
    const Outcome outcome = runInBrowser([] {
        show(machine().send("screenSize"));
        // The first measurement finds the size that the browser set, 123x45, and the one after
        // "invalidate" finds 300x200.
        for (const char* url : {"resize", "measure", "invalidate", "measure"}) fetch(url);
        for (const bool isFullScreen : {true, false}) {
            primitive(233, nil, isFullScreen).orStop();
            show(machine().send("screenSize"));
        }
        // The browser's size takes effect again after full screen, which shows that the window is
        // back under its control.
        for (const char* url : {"resize", "measure"}) fetch(url);
    });
    EXPECT_THAT(outcome.output, ContainsRegex("child is 123x45.*child is 300x200.*child is 123x45"));
    EXPECT_EQ(outcome.errors, "300 200\n1280 1024\n300 200\n" + ShutDown);
}

TEST_F(Browser, EndsTheProgramWithItsQuitMessage) {
    const Outcome outcome = runInBrowser([] { show(fetch("quit")); });
    EXPECT_EQ(outcome.status, 0);
    // The status is 0, yet the errors must name runAsProcess, unlike the quiet end in the next
    // test.
    EXPECT_THAT(outcome.errors, HasSubstr("runAsProcess"));
}

TEST_F(Browser, EndsTheProgramQuietlyByClosingItsWindow) {
    const Outcome outcome = runInBrowser([] {
        show("asking");
        // The program ends while this waits, so no state follows "asking" in the expected errors.
        show(fetch("close"));
    });
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.errors, "asking\n" + ShutDown);
}

TEST_F(Browser, HasNoSayInAnOrdinaryRun) {
    // This image is saved and started by the base fixture, without the peer, so the VM has no
    // browser and both primitives must fail.
    saveImage([] {
        awaitStep();
        show(plugin("BrowserReady"), plugin("RequestURLStream", "page", 0));
    });
    auto process = start({.display = &display});
    process.waitForLine("waiting");
    const std::string window = std::to_string(mainWindowOf(process).handle);
    // The message goes out while the image waits. If the peer could not post it, the rest would
    // prove nothing, hence the assertion.
    ASSERT_EQ(runPeer({"postToThread", window, "GorvelQuitSession"}, &display).status, 0);
    step(process);
    // The image still answers after the quit message, so the message was ignored.
    EXPECT_EQ(process.waitForLine(), "primitiveFailed primitiveFailed");
}

}  // namespace
}  // namespace gorvel::test
