/*
 * Checks when the interpreter stops to look at its timer, interrupt key and external signals, and
 * when it signals low space and finalisation. The first half calls the service directly: a test
 * sets the host's clock, runs a service and reads the signal count from slot 2 of a semaphore.
 * Countdown, timer and poll time are kept between services, so the order of the calls matters. The
 * second half runs whole programs, which see such events through waiting processes, semaphore
 * counts and a failing allocation.
 */
#include "core/interpreter/interrupts.h"

#include <thread>

#include "tests/support/program_test.h"

namespace gorvel::test {
namespace {

using core::interrupts;

// ---- The service itself, on a clock that the test moves

struct InterruptService : ModuleTest {
    static void serviceAt(int32_t milliseconds) {
        hostState.clock.milliseconds = milliseconds;
        core::serviceInterrupts();
    }
};
GORVEL_RUN_BOTH_WAYS(InterruptService);

TEST_P(InterruptService, AdaptsItsCountdownAndPollsTwiceASecond) {
    // At 101, 1 ms after the last service, the reload goes up by 10; at 106, after 5 ms, it drops
    // by 12. From below 1000 the long gap to 599 brings it back to 1000. The next poll comes 500
    // ms after the one at 100, so 599 is still too early.
    const struct {
        int32_t time;
        int32_t reload;
        int polls;
    } steps[] = {{100, 1000, 1}, {101, 1010, 1}, {106, 998, 1}, {599, 1000, 1}, {600, 1010, 2}};
    for (const auto& [time, reload, polls] : steps) {
        serviceAt(time);
        EXPECT_EQ(core::interruptCheckCounter, reload) << time;
        EXPECT_EQ(hostState.input.polls, polls) << time;
    }
}

TEST_P(InterruptService, KeepsATimerDueAcrossTheWrapOfTheClock) {
    const Handle timer = newSemaphore().semaphore;
    const auto signals = [&] { return timer[2].integer(); };
    serviceAt(core::MillisecondClockMask - 5);
    callNumbered(136, nil, timer, core::MillisecondClockMask - 2);
    // The timer was set 3 ms ahead. This service sees the clock at 10 after the wrap and the 3 ms
    // count on from there, so the timer is due at 13 and not yet at 12.
    serviceAt(core::MillisecondClockMask + 1 + 10);
    serviceAt(12);
    EXPECT_EQ(signals(), 0);
    serviceAt(13);
    serviceAt(14);
    EXPECT_EQ(signals(), 1);

    callNumbered(136, nil, timer, 20);
    callNumbered(136, nil, nil, 20);
    serviceAt(30);
    EXPECT_EQ(signals(), 1);
}

TEST_P(InterruptService, APrimitiveThatRunsPastTheTimerIsFollowedByTheService) {
    const Handle timer = newSemaphore().semaphore;
    serviceAt(100);
    callNumbered(136, nil, timer, 150);
    // The two calls take the clock from 100 to 120 and then to 160 ms, past the 150. The test
    // calls no service in between, so the end of the primitive has to bring it about.
    callNumbered(230, nil, 20'000);
    EXPECT_EQ(timer[2], 0);
    callNumbered(230, nil, 40'000);
    EXPECT_EQ(timer[2], 1);
}

TEST_P(InterruptService, DeliversTheInterruptKey) {
    const Handle key = newSemaphore().semaphore;
    callNumbered(134, nil, key);
    core::interruptPending = true;
    serviceAt(1);
    // The first service must clear the flag, or this one would signal the key again.
    serviceAt(2);
    EXPECT_EQ(key[2], 1);
}

TEST_P(InterruptService, DropsSignalsThatNameNothingOrFindTheBufferFull) {
    const TestSemaphore external = newSemaphore();
    for (const int32_t index : {0, -3, external.index + 1, 1 << 30}) core::queueSemaphoreSignal(index);
    for (int i = 0; i < 600; ++i) core::queueSemaphoreSignal(external.index);
    EXPECT_EQ(takeSignals(external), 498);
}

TEST_P(InterruptService, LosesNoSignalFromOtherThreads) {
    constexpr int PerThread = 100;  // Together they cannot fill a buffer.
    const TestSemaphore external = newSemaphore();
    for (int round = 0; round < 20; ++round) {
        std::array<std::jthread, 4> threads;
        for (std::jthread& thread : threads)
            thread = std::jthread{[index = external.index] {
                for (int i = 0; i < PerThread; ++i) core::queueSemaphoreSignal(index);
            }};
        int taken = takeSignals(external);
        for (std::jthread& thread : threads) {
            // Taking while the threads still queue is what puts the two sides in each other's way.
            // The count is complete only with the last take, after every thread has been joined.
            taken += takeSignals(external);
            thread.join();
        }
        ASSERT_EQ(taken + takeSignals(external), 4 * PerThread);
    }
}

// ---- As programs see it

GORVEL_PROGRAM_SUITE(Interrupts);

TEST_P(Interrupts, TheTimerPreemptsALoop) {
    const auto race = [] {
        Variable finished = 0;
        for (const int duration : {30, 1})
            block([&] {
                delay(duration);
                report(duration);
                finished += 1;
            }).send("forkAt:", MainPriority + 1);
        whileTrue(finished < 2, [] {});
    };
    const Literals finishers = reportOf(race);
    EXPECT_TRUE(std::ranges::is_permutation(finishers, Literals{1, 30}));
}

TEST_P(Interrupts, OnlySendsAndTheShortBackwardJumpCountDown) {
    // Counts the top of the stack down to 0, evaluating a closure each time, and jumps back as it is told.
    const auto servicesInLoop = [&](std::initializer_list<uint8_t> exit,
                                    std::initializer_list<uint8_t> jumpBack) {
        image = Image{{.hasBackgroundProcesses = false}};
        hostState.clock.milliseconds = 1;
        Assembler code;
        code.push(Assembler{}.returnReceiver().method()).makeClosure(0).push(100'000);
        code.raw({4, 156, 0, 53, 133, 3, 52, 135}).raw(exit).raw(jumpBack).raw({89, 2});
        image.main(code);
        runProgram(image);
        // With the clock standing still, each service raises the reload by 10.
        return (interrupts.interruptCheckReload - 1000) / 10;
    };
    // At one count a round and intervals of 1000, 1010, 1020 and so on, 100'000 rounds make about
    // 73 services. The long jump and the closure calls do not count, which leaves just one.
    EXPECT_GT(servicesInLoop({78, 2}, {75, 12}), 50);
    EXPECT_EQ(servicesInLoop({78, 3}, {79, 0, 13}), 1);
}

TEST_P(Interrupts, LowSpaceIsSignalledWhileThereIsStillRoomToReact) {
    hostState.memory.limit = 12 << 20;
    if (collectsAtEveryAllocation())
        setCollectAtEveryAllocation(false);  // Filling the heap would take hours.
    const auto hoard = [](Expr self) {
        const Variable lowSpace = newSemaphore();
        self.send("lowSpaceSemaphore:", lowSpace);
        self.send("lowSpaceThreshold:", 200'000);
        Variable chain;
        // Each point holds the previous one, so a collection frees nothing of the chain.
        whileTrue(lowSpace.send("excessSignals") == 0, [&] { chain = Expr{1}.send("@", chain); });
        report(self.send("bytesLeft") > 100'000);
        // With less than the threshold left, a request for 1 MiB has to fail and not end the
        // program.
        report(primitive(71, global("ByteArray"), 1 << 20));
    };
    EXPECT_EQ(reportOf(hoard), (Literals{true, failure}));
}

TEST_P(Interrupts, ACopyThatEatsIntoTheReserveIsMadeAndSignalsLowSpace) {
    hostState.memory.limit = 12 << 20;
    const auto hoard = [](Expr self) {
        const Variable lowSpace = newSemaphore();
        const Variable model = newObject("Array", 10'000);
        self.send("lowSpaceSemaphore:", lowSpace);
        self.send("lowSpaceThreshold:", 200'000);
        whileTrue(lowSpace.send("excessSignals") == 0, [&] { model.atPut(1, model.send("copy")); });
        report(self.send("bytesLeft") > 100'000);
    };
    setCollectAtEveryAllocation(false);
    EXPECT_EQ(reportOf(hoard), Literals{true});
}

TEST_P(Interrupts, AClearedWeakReferenceSignalsFinalisation) {
    const Object finalisation = image.add(instanceOf("Semaphore", {nil, nil, 0}));
    image.setWellKnown(41, finalisation);
    const auto drop = [&](Expr self) {
        const Variable weak = newObject("WeakArray", 1);
        weak.atPut(1, newObject("Object"));
        self.send("collectAll");
        // Returns only if clearing the reference has signalled the semaphore, which starts with a
        // count of 0.
        Expr{finalisation}.send("wait");
        report(weak.at(1));
    };
    EXPECT_EQ(reportOf(drop), Literals{nil});
}

}  // namespace
}  // namespace gorvel::test
