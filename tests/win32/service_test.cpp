// The NT service, through the real service manager, and the service process of Windows 95.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "tests/win32/program_fixture.h"

namespace gorvel::test {
namespace {

// Services are the whole machine's, so each test has one of its own.
const std::string ServiceName = "GorvelTest" + std::to_string(getpid());

// Wine starts one service at a time, and takes the first program that offers itself for that service. The
// tests take turns at this, and do the rest side by side.
class TurnToStart {
public:
    TurnToStart() { EXPECT_EQ(flock(prefix_, LOCK_EX), 0); }
    TurnToStart(const TurnToStart&) = delete;
    TurnToStart& operator=(const TurnToStart&) = delete;
    ~TurnToStart() { close(prefix_); }

private:
    int prefix_ = open((std::string{std::getenv("WINEPREFIX")} + "/drive_c").c_str(), O_RDONLY | O_CLOEXEC);
};

std::string valueOf(const std::string& key, const std::string& name) {
    return runPeer({"printValue", key, name}).output;
}

void tickForEver() {
    forever([] {
        show("tick");
        delay(10);
    });
}

class NtService : public Program {
protected:
    enum Control { Stop = 1, Pause, Continue, Interrogate };
    // The state and the exit code.
    static constexpr char Stopped[] = "1 0";
    static constexpr char Running[] = "4 0";
    static constexpr char Paused[] = "7 0";

    NtService() {
        create_directory(installation / "with space");
        for (const char* name : {"Gorvel.exe", "test_aid.dll"})
            rename(installation / name, installation / "with space" / name);
    }

    ~NtService() override {
        control(Stop);
        runPeer({"deleteService", ServiceName});
    }

    WindowsProcess startInstaller(const std::string& name = ServiceName) const {
        return WindowsProcess{installation / "with space/Gorvel.exe",
                              {.arguments = {"-service:", name, "-memory:", "64", "-log:", pathOf("log.txt"),
                                             pathOf("test.image")}}};
    }

    void install(const std::string& startsWithSystem, const std::string& startsNow) const {
        auto installer = startInstaller();
        EXPECT_THAT(answerBox(installer, ServiceName, startsWithSystem),
                    HasSubstr("automatically on system startup?"));
        std::optional<TurnToStart> turn;
        if (startsNow == "Yes") turn.emplace();
        EXPECT_THAT(answerBox(installer, ServiceName, startsNow), HasSubstr("start the service right now?"));
        EXPECT_EQ(installer.wait(), 0);
    }

    static void startService() {
        const TurnToStart turn;
        runPeer({"startService", ServiceName});
    }

    static void control(Control code) { runPeer({"controlService", ServiceName, std::to_string(code)}); }
    static std::string state() { return runPeer({"printServiceState", ServiceName}).output; }
    static bool reaches(const std::string& wanted) {
        return eventually([&] { return state() == wanted; });
    }

    std::string log() const {
        std::string text = exists(installation / "log.txt") ? readTextFile(installation / "log.txt") : "";
        std::erase(text, '\r');
        return text;
    }

    bool logGrows() const {
        const size_t before = log().size();
        return eventually([&] { return log().size() > before; });
    }

    const std::string key = "SYSTEM\\CurrentControlSet\\Services\\" + ServiceName;
};

TEST_F(NtService, IsInstalledStartedPausedContinuedAndStopped) {
    saveImage([] { tickForEver(); });
    install("No", "Yes");
    EXPECT_THAT(valueOf(key, "ImagePath"), EndsWith(":\"" + pathOf("with space/Gorvel.exe") + "\""));
    EXPECT_EQ(valueOf(key, "Start"), "4:3");
    EXPECT_EQ(valueOf(key + "\\Startup", "Image"), "2:" + pathOf("test.image"));
    EXPECT_EQ(valueOf(key + "\\Startup", "Memory"), "4:64");
    ASSERT_TRUE(reaches(Running));
    ASSERT_TRUE(logGrows());
    ASSERT_TRUE(eventually([&] { return log().ends_with("tick\n"); }));
    EXPECT_THAT(log(), ContainsRegex("^\n\n[^\n]+\n" + ServiceName +
                                     " started with the following command line\n\ntick\n"));

    control(Pause);
    const std::string atPause = log();
    control(Interrogate);
    EXPECT_EQ(state(), Paused);
    EXPECT_EQ(log(), atPause);
    control(Continue);
    EXPECT_EQ(state(), Running);
    EXPECT_TRUE(logGrows());

    control(Pause);
    control(Stop);
    EXPECT_TRUE(reaches(Stopped));
    EXPECT_THAT(log(), testing::AllOf(HasSubstr("UndefinedObject"), EndsWith(ShutDown)))
        << "a stack, then the end";
    EXPECT_FALSE(exists(installation / "with space/Gorvel.ini"));
}

TEST_F(NtService, IsKilledIfItNeverReachesAnInterruptCheck) {
    saveImage([] {
        show("hanging");
        aid("primitiveHang");
    });
    install("No", "Yes");
    ASSERT_TRUE(eventually([&] { return log().ends_with("hanging\n"); }));
    control(Stop);
    EXPECT_TRUE(reaches(Stopped));
    EXPECT_TRUE(eventually([&] { return log().ends_with("hanging\n" + ShutDown); })) << "no stack between";
}

TEST_F(NtService, StopsWithAnErrorWhenItCannotRunItsImage) {
    saveImage([] {});
    install("No", "No");
    remove(installation / "test.image");
    startService();
    EXPECT_TRUE(reaches("1 1064"));
    EXPECT_THAT(log(), HasSubstr("Could not open the Gorvel image file"));

    runPeer({"setValue", key + "\\Startup", "Log", "not expandable"});
    EXPECT_TRUE(eventually([&] {
        startService();
        return state() == "1 1629";
    }));
}

TEST_F(NtService, ReplacesOneOfTheSameNameOnlyIfTheUserAgrees) {
    saveImage([] {});
    install("Yes", "No");
    EXPECT_EQ(valueOf(key, "Start"), "4:2");

    auto refused = startInstaller();
    EXPECT_THAT(answerBox(refused, ServiceName, "No"), HasSubstr("already exists. Try to remove it?"));
    EXPECT_EQ(refused.wait(), -1);
    EXPECT_THAT(refused.output(),
                ContainsRegex("CreateService failed \\(1073\\) -- .*The service has NOT been installed."));

    auto replacing = startInstaller();
    for (const char* button : {"Yes", "No", "No"}) answerBox(replacing, ServiceName, button);
    EXPECT_EQ(replacing.wait(), 0);
    EXPECT_EQ(valueOf(key, "Start"), "4:3");

    EXPECT_EQ(startInstaller(std::string(300, 'n')).wait(), -1);
}

using NoService = Program;

TEST_F(NoService, WithoutArgumentsTheDispatcherRefusesAndTheOnlyImageRuns) {
    saveImage([] { show("running"); });
    const TurnToStart turn;
    EXPECT_EQ(installation.run().output, "running\n" + ShutDown);
}

class Windows95 : public AlteredProgram {
protected:
    static Launch with(std::vector<std::string> arguments) {
        return {.arguments = std::move(arguments), .environment = {{"ALTERATION", "Windows 95"}}};
    }
};

TEST_F(Windows95, InstallsAndStartsAServiceProcess) {
    const std::string runKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
    const std::string program = pathOf("altered_system.exe");
    saveImage([] { show(machine().send("attribute:", 1002)); });
    const Launch launch = with({"-service:", ServiceName, "-memory:", "64", "-log:", pathOf("log.txt")});
    auto installer = start(launch);
    EXPECT_THAT(answerBox(installer, ServiceName, "Yes"),
                HasSubstr("Service installation successful.\nDo you wish to start the service right now?"));
    EXPECT_EQ(installer.wait(), 0);

    const std::string arguments = "-service95 -headless -memory: 64 -log: \"" + pathOf("log.txt") + "\" \"" +
                                  pathOf("test.image") + "\"";
    EXPECT_EQ(valueOf(runKey + "Services", ServiceName), "1:" + program + " " + arguments);
    EXPECT_EQ(valueOf(runKey, "GorvelBroadcastNotification"), "1:" + program + " -broadcast95");
    const std::string ending = "\r\nThe service started with the following command line\r\n" + arguments +
                               "\r\nregistered itself as 1\r\n95\r\ntest_aid shut down\r\n";
    EXPECT_TRUE(eventually([&] {
        return exists(installation / "log.txt") && readTextFile(installation / "log.txt").ends_with(ending);
    }));

    auto again = start(launch);
    EXPECT_THAT(answerBox(again, ServiceName, "No"), HasSubstr("already exists"));
    EXPECT_EQ(again.wait(), -1);
    EXPECT_EQ(again.output(), "The service was NOT installed.");

    // Wine would run these when it next starts.
    runPeer({"deleteValue", runKey + "Services", ServiceName});
    runPeer({"deleteValue", runKey, "GorvelBroadcastNotification"});
}

TEST_F(Windows95, BroadcastsInsteadOfRunningTheImage) {
    saveImage([] { show("running"); });
    WindowsProcess listener{windowsProgram("desktop_peer.exe"),
                            {.arguments = {"awaitBroadcast", "GORVEL_SERVICE_BROADCAST_MESSAGE"}}};
    listener.waitForLine("listening");
    const Outcome outcome = run(with({"-broadcast95"}));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(listener.wait(), 0);
}

}  // namespace
}  // namespace gorvel::test
