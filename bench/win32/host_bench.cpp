// What the host costs, beside a program that does nothing but the same calls on Windows.
#include <chrono>
#include <string>
#include <thread>

#include "bench/harness/suite.h"
#include "bench/win32/workload.h"
#include "tests/support/wine/installation.h"
#include "tools/imagebuilder/image.h"

namespace gorvel::bench {
namespace {

using namespace builder;
using namespace std::chrono_literals;
using test::Installation;

void saveImage(const Installation& gorvel, const Body& main) {
    Image image;
    image.main(main);
    // The window gets the size that the bare one uses, so both sides draw the same area.
    image.save(gorvel / "bench.image", {.windowWidth = ScreenWidth, .windowHeight = ScreenHeight});
}

// To the end of the process, which for an image that quits at once is a little more than its first bytecode.
double secondsToRun(const Installation& installation, const std::string& argument) {
    const auto run = [&] {
        // The preferences are looked for in the installation's own directory, so the process is
        // started there. Both runs share one installation, or the first would prepare nothing for
        // the second.
        test::runTool({"wine", installation.program(), argument}, {},
                      {.directory = installation.directory()});
    };
    run();  // the first run writes the preferences, and fills the system's caches
    return timed(run)();
}

double startUp() {
    const Installation gorvel;
    saveImage(gorvel, [] {});
    return secondsToRun(gorvel, "bench.image");
}

double bareStartUp() { return secondsToRun(Installation{"bare_window.exe"}, "open"); }

double secondsPerUpdate(const std::string& milliseconds) {
    // Output that does not start with a number makes stod throw, and the row is then marked as
    // failed.
    return std::stod(milliseconds) / 1000 / UpdateCount;
}

double update(int depth, bool isDeferred) {
    const Installation gorvel;
    gorvel.add("test_aid.dll");
    // to_string turns the bool into an int, so the setting reads 0 or 1.
    test::writeFile(gorvel / "Gorvel.ini", "[Global]\nDeferUpdate=" + std::to_string(isDeferred));
    saveImage(gorvel, [&] {
        const Variable form = Expr{formOf(ScreenWidth, ScreenHeight, depth)}.send("beDisplay");
        form.send("bits").send("atAllPut:", 0x12345678);
        // The form has been made, shown and filled by now, so the time covers the updates alone.
        const Variable start = milliseconds();
        forRange(1, UpdateCount,
                 [&](Expr) { form.send("showLeft:right:top:bottom:", 0, ScreenWidth, 0, ScreenHeight); });
        // The elapsed milliseconds leave the image through the process's output, which is read
        // back below. The bare window prints its own in the same unit.
        named("test_aid", "primitiveShow", milliseconds() - start);
    });
    // The display is passed by address, so it has to outlive the run.
    const test::PrivateDisplay display;
    return secondsPerUpdate(gorvel.run({.arguments = {"bench.image"}, .display = &display}).output);
}

double bareUpdate(int depth) {
    const test::PrivateDisplay display;
    const test::Launch launch{.arguments = {"update", std::to_string(depth)}, .display = &display};
    return secondsPerUpdate(Installation{"bare_window.exe"}.run(launch).output);
}

// Processor time for each second that passes.
double idleLoad(const Installation& installation, const std::string& argument) {
    constexpr auto Span = 5s;
    auto process = installation.start({.arguments = {argument}});
    process.waitForWindow("");
    // A second's pause after the window appears keeps the end of start-up out of the figure.
    std::this_thread::sleep_for(1s);
    const auto before = process.processorTime();
    std::this_thread::sleep_for(Span);
    // 50 ms of processor time over the 5 seconds gives 0.01, which the table shows as "10.0 ms".
    return std::chrono::duration<double>{process.processorTime() - before} / Span;
}

double idle() {
    const Installation gorvel;
    // Nothing else refers to the new semaphore, so nobody can signal it and the image stays
    // waiting.
    saveImage(gorvel, [] { newSemaphore().send("wait"); });
    return idleLoad(gorvel, "bench.image");
}

double bareIdle() { return idleLoad(Installation{"bare_window.exe"}, "idle"); }

}  // namespace

void declareBenchmarks(Suite& suite) {
    suite.useTestbed();
    suite.add({"host/start-up", startUp, "a bare window", bareStartUp, within(2)});
    for (const int depth : {32, 16, 8}) {
        for (const bool isDeferred : {true, false}) {
            // The lambdas copy the depth and the flag, since both loop variables are gone by the
            // time the suite runs. The bare program has no deferred mode, so both rows of a depth
            // have the same peer.
            suite.add(
                {.name = "host/" + std::to_string(depth) + "-bit update" + (isDeferred ? ", deferred" : ""),
                 .ours = [=] { return update(depth, isDeferred); },
                 .peerName = "the bare GDI call",
                 .peer = [=] { return bareUpdate(depth); },
                 .target = within(1.5),
                 .rounds = 5});
        }
    }
    // A sample takes at least 6 seconds. Two rounds of two sides in two builds already come to 48,
    // hence the low number.
    suite.add({.name = "host/idle second",
               .ours = idle,
               .peerName = "a bare timer",
               .peer = bareIdle,
               .target = within(1.5),
               .rounds = 2});
}

}  // namespace gorvel::bench
