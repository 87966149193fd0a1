// MIDIPlugin: MIDI ports, with output that can be scheduled and input that is time-stamped.
#include <array>

#include "gorvel/module.h"
#include "ports.h"

namespace gorvel::midi {
namespace {

// The parameters that can be set, or that change. The first is accepted, and has no effect.
enum class Parameter { Ignored = 7, CachesControllers, HasUnreadInput, Flush };

// What each parameter reads, from 1 on, unless it changes.
constexpr std::array FixedValues{1, 100, 1, 0, 0, 1, 0, 0, 0, 0, 1000, 1};

// Takes 0 to 31 whether or not a device has the number, so opening, closing, reading and writing
// leave it to the functions in ports.h to deal with a port that is not there.
int32_t anyPort(Value port) { return port.smallInteger(0, MaxPortCount - 1); }
// Bounded by the present count. With no ports the upper bound is -1 and no number passes.
int32_t existingPort(Value port) { return port.smallInteger(0, midiPortCount() - 1); }

void primitiveMIDIGetClock() { Call{0}.answerInteger(midiClockNow()); }

void primitiveMIDIGetPortCount() { Call{0}.answerInteger(midiPortCount()); }

void primitiveMIDIGetPortDirectionality() {
    const Call call{1};
    // The enum's own values are the answer: 1 for an input port, 2 for an output port.
    call.answerInteger(static_cast<int32_t>(midiPortDirection(existingPort(call[0]))));
}

void primitiveMIDIGetPortName() {
    const Call call{1};
    const int32_t port = existingPort(call[0]);
    // The name is looked up only once the number has passed the check, since the port table is
    // asked for that very entry.
    if (!failed()) call.answerString(midiPortName(port));
}

// Port, semaphore, and a clock rate that is not used.
void primitiveMIDIOpenPort() {
    const Call call{3};
    const int32_t port = anyPort(call[0]);
    const int32_t semaphore = call[1].smallInteger();
    // Only the type of the clock rate matters. Anything but a SmallInteger fails the primitive
    // before the port is opened.
    require(call[2].isSmallInteger());
    // All three arguments are checked before this, so a bad one leaves the port as it was. A
    // refusal by midiPortOpen becomes a failure too.
    if (!failed()) require(midiPortOpen(port, semaphore));
    call.answerReceiver();
}

void primitiveMIDIClosePort() {
    const Call call{1};
    const int32_t port = anyPort(call[0]);
    if (!failed()) midiPortClose(port);
    call.answerReceiver();
}

// Port, buffer.
void primitiveMIDIRead() {
    const Call call{2};
    const int32_t port = anyPort(call[0]);
    const auto buffer = call[1].bytes();
    // An empty optional fails the primitive, and any count is the answer.
    if (!failed()) call.answerCount(midiPortRead(port, buffer));
}

// Port, bytes, delay.
void primitiveMIDIWrite() {
    const Call call{3};
    const int32_t port = anyPort(call[0]);
    const auto bytes = call[1].bytes();
    const int32_t delay = call[2].smallInteger();
    if (!failed()) call.answerCount(midiPortWrite(port, bytes, delay));
}

void primitiveMIDIParameterGet() {
    const Call call{1};
    // The table has 12 entries and the parameters count from 1, so this range keeps number - 1 a
    // valid index.
    const int32_t number = call[0].smallInteger(1, FixedValues.size());
    if (failed()) return;
    // Parameters 8 and 9 are asked for afresh, and their entries in the table are never read. The
    // rest come from the table: 2 reads FixedValues[1], which is 100, while 7 and 10 read 0.
    switch (Parameter{number}) {
    case Parameter::CachesControllers: call.answerInteger(midiCachesControllers()); break;
    case Parameter::HasUnreadInput: call.answerInteger(midiHasUnreadInput()); break;
    default: call.answerInteger(FixedValues[number - 1]);
    }
}

void primitiveMIDIParameterSet() {
    const Call call{2};
    // There is no range here: the enum can hold any int, and an unknown number reaches the default
    // case below.
    const Parameter parameter{call[0].smallInteger()};
    const int32_t value = call[1].smallInteger();
    if (failed()) return;
    // 7 changes nothing, 8 takes any value but 0 as true, and 10 flushes whatever the value is.
    // Everything else fails, including 9, which can only be read.
    switch (parameter) {
    case Parameter::Ignored: break;
    case Parameter::CachesControllers: midiSetCachesControllers(value != 0); break;
    case Parameter::Flush: midiFlush(); break;
    default: fail();
    }
    call.answerReceiver();
}

void primitiveMIDIParameterGetOrSet() {
    // The argument count alone decides: one argument reads, and any other count goes to the
    // setter, which expects two.
    if (Call{}.argumentCount() == 1)
        primitiveMIDIParameterGet();
    else
        primitiveMIDIParameterSet();
}

int initialiseModule() { return midiInitialise(); }

int shutdownModule() {
    midiShutdown();
    // midiShutdown reports nothing, so there is no failure to pass on.
    return 1;
}

}  // namespace

// clang-format off
GORVEL_MODULE(MIDIPlugin, "MIDIPlugin 5 September 2002 (i)",
    GORVEL_ROW(initialiseModule),
    GORVEL_ROW(shutdownModule),
    GORVEL_ROW(primitiveMIDIGetClock),
    GORVEL_ROW(primitiveMIDIGetPortCount),
    GORVEL_ROW(primitiveMIDIGetPortDirectionality),
    GORVEL_ROW(primitiveMIDIGetPortName),
    GORVEL_ROW(primitiveMIDIOpenPort),
    GORVEL_ROW(primitiveMIDIClosePort),
    GORVEL_ROW(primitiveMIDIRead),
    GORVEL_ROW(primitiveMIDIWrite),
    GORVEL_ROW(primitiveMIDIParameterGet),
    GORVEL_ROW(primitiveMIDIParameterSet),
    GORVEL_ROW(primitiveMIDIParameterGetOrSet))
// clang-format on

}  // namespace gorvel::midi
