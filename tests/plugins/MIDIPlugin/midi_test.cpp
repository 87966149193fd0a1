/*
 * Calls the MIDI module's primitives and compares their answers with what reached the fake devices
 * of fake_devices.h. A test opens ports through the helpers of Midi, writes bytes or lets
 * receive() deliver input, then looks at devices.sent(), takeCalls() or read(). The fake clock
 * moves only when a test moves it, so due times can be checked exactly. Scheduled output leaves on
 * a thread of the module, so such checks tell sent() how many messages to wait for.
 */
#include <gmock/gmock.h>

#include "fake_devices.h"
#include "tests/support/module_test.h"
#include "tests/support/utilities/waiting.h"
#include "tests/support/windows_aids.h"

namespace gorvel::test {
namespace {

using testing::HasSubstr;
using Messages = std::vector<Bytes>;

constexpr int Out = 1;
constexpr int In = 3;
constexpr int CacheParameter = 8;
constexpr int UnreadParameter = 9;
constexpr int FlushParameter = 10;

Bytes noteOn(int key) { return {0x90, uint8_t(key), 0x7F}; }

// The destructor unloads the module in its body, which runs before devices is destroyed, so ports
// that a test leaves open are still closed on the fake.
struct Midi : ModuleTest {
    Midi() : ModuleTest("MIDIPlugin") {}
    ~Midi() override { unloadModule("MIDIPlugin"); }

    bool open(int port) const { return !call("primitiveMIDIOpenPort", nil, port, arrived.index, 0).failed(); }
    Handle close(int port) const { return call("primitiveMIDIClosePort", nil, port); }
    // A positive delay counts from the clock at the time of the call; zero or less means at once.
    // The answer is the number of bytes taken, which may be fewer than were given.
    Handle write(const Bytes& bytes, int delay = 0) const {
        return call("primitiveMIDIWrite", nil, Out, bytes, delay);
    }
    Bytes read(size_t room) const {
        const Handle buffer = make(zeroBytes(room));
        const auto count = size_t(call("primitiveMIDIRead", nil, In, buffer).integer());
        Bytes bytes = buffer.elements();
        bytes.resize(count);
        return bytes;
    }
    Handle get(int parameter) const { return call("primitiveMIDIParameterGet", nil, parameter); }
    Handle set(int parameter, int value) const {
        return call("primitiveMIDIParameterSet", nil, parameter, value);
    }

    FakeMidiDevices devices;
    const TestSemaphore arrived = newSemaphore();
};
GORVEL_RUN_BOTH_WAYS(Midi);

TEST_P(Midi, NumbersTheMapperAndOutputsBeforeTheInputs) {
    EXPECT_EQ(call("primitiveMIDIGetPortCount"), 4);
    int port = 0;
    for (const auto& [name, direction] : {std::pair{"Out -1", 2}, {"Out 0", 2}, {"Out 1", 2}, {"In 0", 1}}) {
        EXPECT_EQ(call("primitiveMIDIGetPortName", nil, port), name);
        EXPECT_EQ(call("primitiveMIDIGetPortDirectionality", nil, port++), direction);
    }
    EXPECT_TRUE(open(0) && open(0) && open(In) && open(In));
    unloadModule("MIDIPlugin");
    EXPECT_EQ(devices.takeCalls(),
              "open out -1; open in 0; start; stop; reset in; close in; reset out; close out; ");

    // The mapper counts only if there is an output: none of these and two inputs make 2 ports.
    // Past 32 the count is cut.
    for (const auto& [outputs, inputs, count] : {std::tuple{0, 0, 0}, {0, 2, 2}, {40, 40, 32}}) {
        devices.outputCount = outputs;
        devices.inputCount = inputs;
        EXPECT_EQ(call("primitiveMIDIGetPortCount"), count);
        unloadModule("MIDIPlugin");
    }
}

TEST_P(Midi, RefusesPortsThatDoNotExistOrSuit) {
    ASSERT_TRUE(open(In));
    // Port 4 is just past the last, Out is not open, and In takes no writes. A read needs more
    // room than the four bytes of a stamp, and a buffer of bytes, not words.
    const std::pair<const char*, Literals> cases[] = {
        {"primitiveMIDIGetPortName", {nil, 4}},           {"primitiveMIDIGetPortDirectionality", {nil, -1}},
        {"primitiveMIDIOpenPort", {nil, 32, 0, 0}},       {"primitiveMIDIClosePort", {nil, -1}},
        {"primitiveMIDIWrite", {nil, Out, noteOn(1), 0}}, {"primitiveMIDIWrite", {nil, In, noteOn(1), 0}},
        {"primitiveMIDIRead", {nil, Out, zeroBytes(8)}},  {"primitiveMIDIRead", {nil, In, zeroBytes(4)}},
        {"primitiveMIDIRead", {nil, In, zeroWords(8)}},
    };
    for (const auto& [function, operands] : cases)
        EXPECT_EQ(callWith(function, operands), failure) << function;
    EXPECT_EQ(close(Out), nil);
}

TEST_P(Midi, AnOpenFailsWithTheReasonWithoutItsDeviceOrItsThread) {
    const std::string printed = printedBy([&] {
        devices.openResult = MMSYSERR_ALLOCATED;
        EXPECT_FALSE(open(Out) || open(In));
        devices.openResult = MMSYSERR_NOERROR;
        const ThreadShortage shortage{0};
        EXPECT_FALSE(open(Out));
    });
    for (const char* text : {"Failed to open MIDI output device Out 0:",
                             "Failed to open MIDI input device In 0:", "in use", "CreateThread() failed"})
        EXPECT_THAT(printed, HasSubstr(text));
    // The last open found the device willing but got no thread. The empty record shows that the
    // thread has to be there before the device is opened.
    EXPECT_EQ(devices.takeCalls(), "");
    EXPECT_TRUE(open(Out) && open(In));
}

TEST_P(Midi, OnTheRealSystemAPortWithoutADeviceDoesNotOpen) {
    midi::systemCalls = {};
    EXPECT_THAT(printedBy([&] { EXPECT_FALSE(open(31)); }), HasSubstr("Failed to open MIDI input device"));
}

TEST_P(Midi, CutsAStreamIntoTheSameMessagesWhereverTheWritesEnd) {
    const Bytes stream{0x90, 60, 127, 62, 100,  0xC1, 5, 0xF8, 0xF2, 1, 2,
                       0xF0, 1,  2,   3,  0xF7, 0xF4, 9, 0x80, 60,   0};
    // The bytes 62 and 100 have no status byte of their own and go out without one. Short messages
    // show as three bytes, filled up with zeros. {0xF4, 9} shows two because it goes as a long
    // one, and it ends only when the next status byte, 0x80, arrives.
    const Messages expected{{0x90, 60, 127}, {62, 100, 0},          {0xC1, 5, 0}, {0xF8, 0, 0},
                            {0xF2, 1, 2},    {0xF0, 1, 2, 3, 0xF7}, {0xF4, 9},    {0x80, 60, 0}};
    ASSERT_TRUE(open(Out));
    for (size_t piece = 1; piece <= stream.size(); ++piece) {
        for (size_t start = 0; start < stream.size(); start += piece) {
            const size_t size = std::min(piece, stream.size() - start);
            EXPECT_EQ(write({&stream[start], &stream[start] + size}), size);
        }
        EXPECT_EQ(std::exchange(devices.messages, {}), expected) << piece;
    }
}

TEST_P(Midi, SendsExclusiveMessagesAtOnceUpToTheirLimit) {
    const auto exclusive = [](size_t length) {
        Bytes bytes(length, 1);
        bytes.front() = 0xF0;
        bytes.back() = 0xF7;
        return bytes;
    };
    ASSERT_TRUE(open(Out));
    EXPECT_EQ(write(exclusive(513)), failure);
    // These 2 bytes and the 510 after them make 512 with no end, so a 0xF7 could not fit. The
    // failure must drop them, or the next message would not go out whole.
    EXPECT_EQ(write({0xF0, 1}), 2);
    EXPECT_EQ(write(Bytes(510, 1)), failure);
    EXPECT_EQ(write(exclusive(512), 5000), 512);
    EXPECT_EQ(write(exclusive(3)), 3);
    EXPECT_EQ(devices.sent(), (Messages{exclusive(512), exclusive(3)}));

    ASSERT_EQ(devices.preparedHeaders.size(), 2U);
    MIDIHDR* first = devices.preparedHeaders.front();
    // A driver sets this flag when it has finished with a header. The next write then takes that
    // header up again instead of adding a third, which puts it last.
    first->dwFlags |= MHDR_DONE;
    write(exclusive(4));
    EXPECT_THAT(devices.preparedHeaders, testing::ElementsAre(testing::Ne(first), first))
        << "it is used again";
}

TEST_P(Midi, SendsScheduledMessagesInOrderWhenDueEvenAcrossTheClocksWrap) {
    ASSERT_TRUE(open(Out));
    // The second start crosses the sign bit after 16 ticks. The third wraps, so that 30 ticks
    // later the clock reads 14, and a plain comparison of due times would go wrong.
    for (const DWORD start : {DWORD{1000}, DWORD{0x7FFFFFF0}, DWORD{0xFFFFFFF0}}) {
        devices.clock = start;
        EXPECT_EQ(call("primitiveMIDIGetClock"), start & 0x0FFFFFFF);
        // Never due within a round. If the flush at the end did not drop it, it would be overdue
        // once the clock jumps to 0x7FFFFFF0.
        write(noteOn(9), 1'000'000);
        write(noteOn(5), 30);
        write({0x90, 2}, 10);
        write({0x7F}, 25);  // it goes at the time of its first bytes
        write(noteOn(3), 20);
        write(noteOn(4), 20);
        write(noteOn(1), -5);
        EXPECT_EQ(devices.sent(), Messages{noteOn(1)});
        devices.clock += 10;
        EXPECT_EQ(devices.sent(2), (Messages{noteOn(1), noteOn(2)}));
        devices.clock += 20;
        EXPECT_EQ(devices.sent(5), (Messages{noteOn(1), noteOn(2), noteOn(3), noteOn(4), noteOn(5)}));
        set(FlushParameter, 0);
        devices.messages.clear();
    }
}

TEST_P(Midi, AFullScheduleTakesOnlyWhatItCanSend) {
    ASSERT_TRUE(open(Out));
    EXPECT_EQ(write(Bytes(1023, 0xF8), 10), 1023);
    // The schedule holds 1024 messages, so after 1023 only the first note fits and 3 of the 6
    // bytes are taken. The unfinished note written next is accepted, because it needs no place
    // until its last byte comes.
    EXPECT_EQ(write({0x90, 1, 0x7F, 0x90, 2, 0x7F}, 10), 3);
    EXPECT_EQ(write({0x90, 2}, 20), 2);
    EXPECT_EQ(write({0x7F}, 20), 0);
    devices.clock += 10;
    EXPECT_EQ(devices.sent(1024).back(), noteOn(1));
    EXPECT_EQ(write({0x7F}, 20), 1);
    devices.clock += 10;
    EXPECT_EQ(devices.sent(1025).back(), noteOn(2));
}

TEST_P(Midi, AStuckDeviceMakesAWriteGiveUpAndACloseWait) {
    ASSERT_TRUE(open(Out));
    devices.outputReady.clear();
    write(noteOn(1), 1);
    write(noteOn(2), 1'000'000);
    ++devices.clock;
    ASSERT_TRUE(eventually([&] { return devices.sendersWaiting == 1; }));
    if (!collectsAtEveryAllocation()) {
        EXPECT_THAT(printedBy([&] { EXPECT_EQ(write(noteOn(3), 1), 0); }),
                    HasSubstr("MIDI: Output busy for more than 5 seconds."));
    }

    // The pause only gives a close that does not wait the time to be caught.
    host::Thread releaser{[&] {
        Sleep(100);
        devices.outputReady.set();
    }};
    // Has to wait for the sender that is stuck in the device. The note due far ahead is dropped,
    // so only the first one gets through.
    close(Out);
    EXPECT_EQ(devices.sent(), Messages{noteOn(1)});
    releaser.join(INFINITE);
}

TEST_P(Midi, ReadsInputWithOneStampAndTheRestOfACutMessageNext) {
    ASSERT_TRUE(open(In));
    EXPECT_EQ(read(16), Bytes{});
    devices.receive(0x7F3C90, 0x04030201);
    devices.receive(0xF0, 5);
    devices.receive(0x0005C1, 6);
    devices.receive(0x003C80, 7);
    EXPECT_TRUE(waitForSignal(arrived));
    // Four bytes are the first message's stamp, lowest byte first. The other six are 3 of that
    // message, 2 of the 0xC1 and 1 of the 0x80, whose rest comes next under its own stamp, 7. The
    // lone 0xF0 is left out.
    EXPECT_EQ(read(10), (Bytes{1, 2, 3, 4, 0x90, 0x3C, 0x7F, 0xC1, 5, 0x80}));
    EXPECT_EQ(get(UnreadParameter), 1);
    EXPECT_EQ(read(10), (Bytes{7, 0, 0, 0, 0x3C, 0}));
    EXPECT_EQ(get(UnreadParameter), 0);

    devices.receive(0xF4);
    EXPECT_EQ(read(10), Bytes{});
}

TEST_P(Midi, FullInputDropsOnlyTheNewcomers) {
    ASSERT_TRUE(open(In));
    for (int round = 0; round < 2; ++round) {
        Bytes expected(4);
        for (uint32_t i = 0; i < 1030; ++i) {
            devices.receive(0xC0 | (i % 127) << 8);
            if (i < 1024) expected.insert(expected.end(), {0xC0, uint8_t(i % 127)});
        }
        EXPECT_EQ(read(4000), expected);
    }
}

TEST_P(Midi, AFlushDropsAllThatIsScheduledOrUnread) {
    ASSERT_TRUE(open(Out) && open(In));
    write(noteOn(1), 10);
    devices.receive(0x7F3C90);
    devices.receive(0x7F3D90);
    read(5);
    devices.takeCalls();
    EXPECT_EQ(set(FlushParameter, 0), nil);
    EXPECT_EQ(devices.takeCalls(), "reset out; stop; reset in; start; ");

    devices.receive(0xF8, 9);
    EXPECT_EQ(read(16), (Bytes{9, 0, 0, 0, 0xF8}));
    write(noteOn(2), 20);
    devices.clock += 20;
    EXPECT_EQ(devices.sent(1), Messages{noteOn(2)});
}

TEST_P(Midi, CachedControllersAreNotDelivered) {
    ASSERT_TRUE(open(In));
    EXPECT_EQ(call("primitiveMIDIParameterGetOrSet", nil, CacheParameter, 7), nil);
    EXPECT_EQ(call("primitiveMIDIParameterGetOrSet", nil, CacheParameter), 1);
    // Kinds 0xA, 0xB, 0xD and 0xE are held back, but 0xC is not. The channel is the highest, 15,
    // and the data bytes are 0xFF, above the 0x7F that MIDI allows, so the cache must bear both.
    for (const uint32_t message : {0xFFFFAFU, 0xFFFFBFU, 0xFFDFU, 0xFFFFEFU, 0x0001C0U})
        devices.receive(message);
    set(CacheParameter, 0);
    devices.receive(0x0201B0);
    EXPECT_EQ(read(32), (Bytes{0, 0, 0, 0, 0xC0, 1, 0xB0, 1, 2}));
}

TEST_P(Midi, AnswersItsParametersAndSetsOnlyThree) {
    // The index is the parameter's number, with 0 and 13 just outside the range. Parameter 7
    // accepts the 1 it is set to below and still answers 0.
    const Literals values{failure, 1, 100, 1, 0, 0, 1, 0, 0, 0, 0, 1000, 1, failure};
    for (int parameter = 0; parameter < std::ssize(values); ++parameter) {
        const bool isSettable = parameter == 7 || parameter == CacheParameter || parameter == FlushParameter;
        EXPECT_EQ(set(parameter, parameter != CacheParameter).failed(), !isSettable) << parameter;
        EXPECT_EQ(get(parameter), values[parameter]) << parameter;
    }
}

TEST_P(Midi, PortsCloseAndTheModuleEndsWhileAllThreadsAreBusy) {
    std::atomic<bool> isOver = false;
    host::Thread driver{[&] {
        for (; !isOver; SwitchToThread()) {
            devices.receive(0x7F3C90);
            ++devices.clock;
        }
    }};
    for (int round = 0; round < 50; ++round) {
        EXPECT_TRUE(open(Out) && open(In));
        // These fall due on the driver's next tick, so that a port is closed, or the module
        // unloaded, while messages may still be going out.
        write(Bytes(200, 0xF8), 1);
        EXPECT_TRUE(waitForSignal(arrived));
        if (round % 5 == 0) {
            unloadModule("MIDIPlugin");
        } else {
            close(Out);
            close(In);
        }
        takeSignals(arrived);
    }
    isOver = true;
    driver.join(INFINITE);
}

}  // namespace
}  // namespace gorvel::test
