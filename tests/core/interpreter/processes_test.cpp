/*
 * Runs programs that fork processes and checks the order in which these report. A fork above the
 * main process's priority takes over at once, while one at the same priority or below has to wait
 * at least until the main process is preempted or blocks, and the expected lists follow from that.
 * Semaphores hand control about: a process that waits without a signal to take stays off the run
 * lists until one comes. The last test saves an image in the middle of this and resumes it from
 * the file.
 */
#include "tests/support/program_test.h"
#include "tests/support/utilities/files.h"

namespace gorvel::test {
namespace {

GORVEL_PROGRAM_SUITE(Processes);

Expr forkAt(int priority, const Body& body) { return block(body).send("forkAt:", priority); }

// Lets every process run that has a priority above that of the idle one.
void letOthersRun() {
    const Variable done = newSemaphore();
    // At this priority it runs once the higher processes have ended or blocked, so the caller
    // wakes after them.
    forkAt(IdlePriority + 1, [&] { done.send("signal"); });
    done.send("wait");
}

TEST_P(Processes, RunByPriorityAndAPreemptedOneGoesToTheBack) {
    const auto schedule = [] {
        forkAt(MainPriority - 1, [] { report("low"); });
        forkAt(MainPriority, [] { report("equal"); });
        report("main goes on");
        // Preempts the main process, which goes to the end of its list behind "equal"; hence
        // "equal" reports before "main again". "low" has to wait until letOthersRun blocks the
        // main process.
        forkAt(MainPriority + 1, [] { report("high"); });
        report("main again");
        letOthersRun();
    };
    EXPECT_EQ(reportOf(schedule), (Literals{"main goes on", "high", "equal", "main again", "low"}));
}

TEST_P(Processes, ProducersAndConsumersLoseNothing) {
    static constexpr int Items = 200;
    const auto trade = [] {
        // One signal in `empty` and none in `full` let a single process at a time touch `item` and
        // `total`.
        const Variable empty = newSemaphore().send("signal");
        const Variable full = newSemaphore();
        const Variable done = newSemaphore();
        Variable item;
        Variable total = 0;
        for (const int priority : {3, 4, 6}) {
            forkAt(priority, [&] {
                forRange(1, Items, [&](Expr i) {
                    empty.send("wait");
                    item = i + 0.5;
                    full.send("signal");
                });
            });
            forkAt(9 - priority, [&] {
                forRange(1, Items, [&](Expr) {
                    full.send("wait");
                    total += item;
                    empty.send("signal");
                });
                done.send("signal");
            });
        }
        forRange(1, 3, [&](Expr) { done.send("wait"); });
        report(total);
    };
    // One pair adds 200 * 202 / 2 = 20200, the three together 60600.
    EXPECT_EQ(reportOf(trade), Literals{3 * (Items * (Items + 2) / 2.0)});
}

TEST_P(Processes, OneSuspendedWhileWaitingWaitsAgainAtTheBack) {
    const auto shuffle = [] {
        const Variable gate = newSemaphore();
        const auto waiter = [&](const char* name) {
            return forkAt(MainPriority + 1, [&] {
                gate.send("wait");
                report(name);
            });
        };
        const Variable first = waiter("first");
        const Variable second = waiter("second");
        const Variable third = waiter("third");
        report(primitive(87, first));  // It is on the list already.
        first.send("suspend");
        third.send("suspend");
        report(first.send("class"));
        first.send("resume");
        report(first.send("class"));
        // The list is now second, first. The third signal finds nobody waiting and is kept, and
        // the resumed third process uses it up.
        forRange(1, 3, [&](Expr) { gate.send("signal"); });
        third.send("resume");
        report(gate.send("excessSignals"));
    };
    EXPECT_EQ(reportOf(shuffle), (Literals{failure, global("SuspendedProcess"), global("Process"), "second",
                                           "first", "third", 0}));
}

TEST_P(Processes, ResumingTheActiveOneLeavesItRunningOnce) {
    // Scheduled twice, the main process would be taken from the run list in place of the other one.
    const auto resumeItself = [](Expr self) {
        const Variable gate = newSemaphore();
        const Variable main = self.send("activeProcess");
        report(main.send("resume").send("==", main));
        forkAt(MainPriority, [&] {
            report("other");
            gate.send("signal");
        });
        gate.send("wait");
        report("main");
    };
    EXPECT_EQ(reportOf(resumeItself), (Literals{true, "other", "main"}));
}

TEST_P(Processes, OneThatSuspendsItselfForgetsWhatItOnceWaitedOn) {
    const auto suspendAfterWaiting = [](Expr self) {
        const Variable gate = newSemaphore();
        const Variable process = forkAt(MainPriority + 1, [&] {
            gate.send("wait");
            self.send("activeProcess").send("suspend");
            report("resumed");
        });
        gate.send("signal");
        // The process must go on after its suspend. Sent back to the gate, whose one signal is
        // spent, it would not report.
        process.send("resume");
        report("main");
    };
    EXPECT_EQ(reportOf(suspendAfterWaiting), (Literals{"resumed", "main"}));
}

TEST_P(Processes, AreRefusedWithAPriorityThatHasNoList) {
    const auto resume = [] {
        // 0 and TimerPriority + 1 lie just outside the range of priorities, and nil is no number
        // at all.
        for (const Literal& priority : Literals{0, TimerPriority + 1, nil})
            report(primitive(87, block([] {}).send("newProcessAt:", priority)));
    };
    EXPECT_EQ(reportOf(resume), Literals(3, failure));
}

TEST_P(Processes, GoOnWhereTheyWereWhenASnapshotResumes) {
    const ScratchDirectory scratch;
    hostState.imageName = scratch / "saved.image";
    const auto saveMidway = [] {
        const Variable gate = newSemaphore();
        Variable count = 0.5;
        forkAt(MainPriority + 1, [&] {
            forever([&] {
                gate.send("wait");
                count += 1;
            });
        });
        gate.send("signal");
        report(snapshot());
        gate.send("signal");
        report(count);
    };
    EXPECT_EQ(reportOf(saveMidway), (Literals{false, 2.5}));
    // Saved with the count at 1.5 and the forked process waiting at the gate, the image goes on
    // from snapshot(), which now answers true, and reaches 2.5 by itself.
    EXPECT_EQ(runImageFile(hostState.imageName).report, (Literals{true, 2.5}));
}

}  // namespace
}  // namespace gorvel::test
