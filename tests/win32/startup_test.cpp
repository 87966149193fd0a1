// Finding the image, the command line as the image sees it, and the ways in which the program ends.
#include "tests/win32/program_fixture.h"

namespace gorvel::test {
namespace {

// Runs the program on images that a test has just saved, and judges it by its output, its boxes
// and its exit status. An image is given as a block that shows values, so its output tells what
// the image itself saw.
class StartUp : public Program {
protected:
    void saveNamingImage(const std::string& name) const {
        saveImage([] { show(machine().send("imageName")); }, {}, name);
    }

    // The box has to be answered before the wait, because the program does not end while it is
    // open. The text goes into the box alone: the output stays empty.
    void expectFatalBox(const Launch& launch, const std::string& text) const {
        auto process = start(launch);
        EXPECT_THAT(answerBox(process, "Gorvel!", "OK"), HasSubstr(text));
        EXPECT_EQ(process.wait(), -1);
        EXPECT_EQ(process.output(), "");
    }
};

TEST_F(StartUp, TheImageSeesItsCommandLineAsAttributes) {
    saveImage([] {
        // Negative ids count the words before the image name, with the program's own at -1;
        // positive ids count from the image name at 1. In the first case -3, -4 and 4 find nothing
        // and give empty lines.
        for (const int id : {-1, -2, -3, -4, 1, 2, 3, 4}) show(machine().send("attribute:", id));
    });
    // Eight answers, each closed by a bar. An option's value is split off after its colon with or
    // without a space, -headlessly passes as -headless, and a backslash before a quote stays. An
    // unknown option counts twice: at -2 and, as the image name, at 1. The last two lines name no
    // existing image, and the saved test.image is run.
    const std::pair<std::string, std::string> cases[] = {
        {"vm -headless test.image a b", "vm|-headless|||test.image|a|b||"},
        {R"("my vm"  -memory:64 "test.image" "a \"b" c)", R"(my vm|-memory:|64||test.image|a \"b|c||)"},
        {R"(vm -log: "a log" -headlessly test.image)", R"(vm|-log:|"a log|-headless|test.image||||)"},
        {"vm -unknown x", "vm|-unknown|||-unknown|x|||"},
        {"vm -headless", "vm|-headless|||||||"},
    };
    for (const auto& [line, attributes] : cases) {
        auto outcome = run({.commandLine = line});
        EXPECT_EQ(outcome.status, 0) << line;
        // A failure stops the test here, since the next line subtracts this length and would wrap
        // round on a shorter output.
        ASSERT_THAT(outcome.output, EndsWith(ShutDown));
        outcome.output.resize(outcome.output.size() - ShutDown.size());
        std::ranges::replace(outcome.output, '\n', '|');
        EXPECT_EQ(outcome.output, attributes) << line;
    }
}

TEST_F(StartUp, TheImageLearnsWhereItRuns) {
    saveImage([] {
        for (const int id : {0, 1001, 1002, 1003, 1004, 1005}) show(machine().send("attribute:", id));
        show(machine().send("vmPath"));
    });
    // Attribute 1005 is empty, hence the second line end after the version; vmPath answers the
    // directory with a backslash at its end.
    EXPECT_EQ(run().output, pathOf("Gorvel.exe") +
                                "\nWin32\nNT\nIX86\n"
                                "Gorvel3.2 of 11 July 2002 [latest update: #4956]\n\n" +
                                windowsPath(installation.directory()) + "\\\n" + ShutDown);
}

TEST_F(StartUp, TheImageLearnsWhatTheDisplayCanDo) {
    saveImage([] {
        show(named("", "primitiveScreenDepth"), named("", "primitiveDisablePowerManager", nil, 1));
        show(primitive(91, nil, -8), primitive(91, nil, 2), primitive(91, nil, -4));
    });
    EXPECT_EQ(run().output, "32 primitiveFailed\ntrue false false\n" + ShutDown);
}

TEST_F(StartUp, ThePreferencesImageComesBeforeTheCommandLines) {
    create_directory(installation / "images");
    saveImage(
        [] {
            show(machine().send("imageName"), machine().send("attribute:", 1),
                 machine().send("attribute:", 2));
        },
        {}, "images/preferred.image");
    saveNamingImage("named.image");
    writePreferences("ImageFile=images\\preferred.image");
    const std::string preferred = pathOf("images/preferred.image");
    // Running from another directory shows that the relative path in the preferences is taken from
    // the program's directory, not from the current one.
    const ScratchDirectory elsewhere;
    // The image of the command line is not dropped: it moves to attribute 2, as the first argument
    // of the preferred image.
    EXPECT_EQ(run({.arguments = {pathOf("named.image")}, .directory = elsewhere.path()}).output,
              preferred + " " + preferred + " " + pathOf("named.image") + "\n" + ShutDown);
}

TEST_F(StartUp, AnImageOfEitherByteOrderMayFollowAPrefix) {
    saveImage([] { show("running"); }, {.byteOrder = std::endian::big, .prefixSize = 512}, "prefixed.bin");
    EXPECT_THAT(run({.arguments = {"prefixed.bin"}}).output, StartsWith("running\n"));
}

TEST_F(StartUp, AmongSeveralImagesTheUserChoosesOrCancels) {
    saveNamingImage("first.image");
    saveNamingImage("second.image");
    const std::string title = "GORVEL: Please select an image file...";

    // With two images present and none named, the program asks, even when headless. Cancelling is
    // no error, hence the status 0.
    auto cancelled = start({.arguments = {"-headless"}});
    answerBox(cancelled, title, "Cancel");
    EXPECT_EQ(cancelled.wait(), 0);
    EXPECT_EQ(cancelled.output(), "");

    // At 306 characters the name exceeds the 260 of MAX_PATH, and no such file exists; this too
    // leads to the chooser and not to an error.
    auto process = start({.arguments = {std::string(300, 'x') + ".image"}});
    const Window chooser = process.waitForDialog(title);
    for (const Window& control : process.controls(chooser))
        if (control.className == "Edit") process.setText(control, pathOf("second.image"));
    process.press(chooser, "Open");
    EXPECT_EQ(process.waitForLine(), pathOf("second.image"));
    EXPECT_EQ(process.wait(), 0);
}

TEST_F(StartUp, AMalformedCommandLineShowsTheUsage) {
    expectFatalBox(
        {.arguments = {"-memory:", "64k", "test.image"}},
        "Usage: gorvel [vmOptions] imageFile [imageOptions]\n\nvmOptions:\n\t-service: ServiceName");
}

TEST_F(StartUp, AFileThatIsNoImageIsRefused) {
    writeFile(installation / "test.image", std::string(1000, 'x'));
    expectFatalBox({.arguments = {"-headless"}},
                   "Could not open the Gorvel image file '" + pathOf("test.image") + "'\n");
    // missing.image has exactly 13 characters and is compared whole; of the 400 letters the first
    // 13 suffice, so the test does not fix where a long name is cut.
    for (const std::string& name : {std::string{"missing.image"}, std::string(400, 'x')}) {
        writePreferences("ImageFile=" + name);
        expectFatalBox({}, "Could not open the Gorvel image file '" + pathOf(name.substr(0, 13)));
    }
}

TEST_F(StartUp, ATruncatedOrDamagedImageEndsWithAMessage) {
    saveImage([] {});
    // What is left still passes for an image: a file that is not recognised ends with the box of
    // the test before, while this failure is told on the output.
    resize_file(installation / "test.image", 2000);
    Outcome outcome = run();
    EXPECT_EQ(outcome.output, "\nRead failed or premature end of image file\n\n");
    EXPECT_EQ(outcome.status, -1);

    // Its String class is a number, of which the image's first String would be made.
    Image image;
    image.main([] { show(machine().send("attribute:", 1001)); });
    image.setWellKnown(6, 3);
    image.save(installation / "test.image");
    outcome = run();
    EXPECT_EQ(outcome.output, "\nRead failed or premature end of image file\n\n");
    EXPECT_EQ(outcome.status, -1);
}

TEST_F(StartUp, AnImageLargerThanAnyHeapEndsWithABoxAndAMessage) {
    saveImage([] {});
    // The file grows to 1073741824 bytes, and the memory requested follows its size: the figure in
    // the box is 4198400 bytes more.
    resize_file(installation / "test.image", 1 << 30);
    auto process = start();
    EXPECT_THAT(answerBox(process, "Gorvel Error:", "OK"),
                HasSubstr("Unable to commit memory (1077940224 bytes requested)"));
    EXPECT_EQ(process.wait(), -1);
    EXPECT_THAT(process.output(), HasSubstr("Failed to allocate memory for the heap"));
}

TEST_F(StartUp, ASnapshotResumesWithItsWindowSizeUnderItsNewName) {
    saveImage(
        [] {
            primitive(92, nil, 32, 321, 123, false).orStop();
            machine().send("imageName:", "renamed.image");
            // Answers false in the program that saves and true in the one started from the saved
            // file. Size and name are set before it, so the file has both.
            const Variable hasResumed = snapshot();
            show(hasResumed, machine().send("screenSize"));
            awaitStep();
        },
        {.windowWidth = 200, .windowHeight = 100});
    // The order matters: the first run writes renamed.image, from which the second starts. Both
    // report 321 by 123, not the 200 by 100 first saved.
    for (const auto& [image, report] :
         {std::pair{"test.image", "false 321 123"}, {"renamed.image", "true 321 123"}}) {
        auto process = start({.arguments = {image}});
        EXPECT_EQ(process.waitForLine(), report);
        EXPECT_EQ(mainWindowOf(process).text, "Gorvel! (" + pathOf("renamed.image") + ")");
        step(process);
        EXPECT_EQ(process.wait(), 0);
    }
}

TEST_F(StartUp, TheCloseBoxAsksThenPrintsTheStackAndEndsWithOne) {
    saveImage([] { awaitStep(); });
    auto process = start();
    process.waitForLine("waiting");
    const Window window = mainWindowOf(process);
    for (const char* button : {"No", "Yes"}) {
        // Posted, not sent: a sent message would return only once the box is closed, and the box
        // is answered on the next line.
        process.post(window, SystemCommandMessage, CloseCommand);
        EXPECT_THAT(answerBox(process, "Gorvel", button), HasSubstr("Quit Gorvel without saving?"));
    }
    EXPECT_EQ(process.wait(), 1);
    EXPECT_THAT(process.output(), testing::AllOf(HasSubstr(MainFrame), EndsWith(ShutDown)));
}

TEST_F(StartUp, AHeadlessProgramShowsItsWindowOnlyWhenItsIconIsDoubleClicked) {
    constexpr uint32_t IconMessage = 1066;
    constexpr int DoubleClick = 0x0203;
    // The low half of the program's address, which is where the linker puts it.
    const int IconId = is64BitProgram(installation.program()) ? 0x40000000 : 0x400000;
    saveImage([] { awaitStep(); });
    auto process = start({.arguments = {"-headless"}});
    process.waitForLine("waiting");
    const Window window = mainWindowOf(process);
    EXPECT_FALSE(window.visible);
    // The shell holds the icon, under that id.
    const auto hasIcon = [&](int id) {
        return runPeer({"modifyIcon", std::to_string(window.handle), std::to_string(id)}).status == 0;
    };
    EXPECT_TRUE(hasIcon(IconId));
    EXPECT_FALSE(hasIcon(IconId + 1));
    // The foreign id is tried while the window is still hidden, so that a wrong reaction would
    // show. A sent message has been handled by the time the window is looked at.
    process.send(window, IconMessage, IconId + 1, DoubleClick);
    EXPECT_FALSE(mainWindowOf(process).visible);
    process.send(window, IconMessage, IconId, DoubleClick);
    EXPECT_TRUE(mainWindowOf(process).visible);
    process.send(window, SystemCommandMessage, MinimiseCommand);
    EXPECT_FALSE(mainWindowOf(process).visible);
}

TEST(ProgramFile, HoldsItsIconsAndExportsItsOwnPrimitives) {
    const std::string program = windowsPath(windowsProgram("Gorvel.exe"));
    for (const char* icon : {"1", "2"})
        EXPECT_EQ(runPeer({"sampleIcon", program, icon}).output, "FFFFFF FFB530 F7F4EA ");
    for (const char* name :
         {"primitivePluginPostURL", "moduleUnloaded", "primitiveDisablePowerManager", "primitiveScreenDepth"})
        EXPECT_EQ(runPeer({"findExport", program, name}).status, 0) << name;
}

}  // namespace
}  // namespace gorvel::test
