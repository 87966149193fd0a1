// MIDIPlugin: MIDI ports, with output that can be scheduled and input that is time-stamped.
#include "gorvel/module.h"
#include "ports.h"

namespace gorvel::midi {
namespace {

enum class Parameter {
    IsInstalled = 1,
    Version,
    HasBuffer,
    HasDurations,
    CanSetClock,
    CanSignal,
    Echoes,
    CachesControllers,
    HasUnreadInput,
    Flush,
    TicksPerSecond,
    HasInputClock,
};

constexpr int32_t DriverVersion = 100;
constexpr int32_t MillisecondsPerSecond = 1000;

int32_t anyPort(Value port) { return port.smallInteger(0, MaxPortCount - 1); }
int32_t existingPort(Value port) { return port.smallInteger(0, midiPortCount() - 1); }

void primitiveMIDIGetClock() { Call{0}.answerInteger(midiClockNow()); }

void primitiveMIDIGetPortCount() { Call{0}.answerInteger(midiPortCount()); }

void primitiveMIDIGetPortDirectionality() {
    const Call call{1};
    call.answerInteger(static_cast<int32_t>(midiPortDirection(existingPort(call[0]))));
}

void primitiveMIDIGetPortName() {
    const Call call{1};
    const int32_t port = existingPort(call[0]);
    if (!failed()) call.answerString(midiPortName(port));
}

// Port, semaphore, and a clock rate that is not used.
void primitiveMIDIOpenPort() {
    const Call call{3};
    const int32_t port = anyPort(call[0]);
    const int32_t semaphore = call[1].smallInteger();
    require(call[2].isSmallInteger());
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

int32_t valueOf(Parameter parameter) {
    using enum Parameter;
    switch (parameter) {
    case IsInstalled:
    case HasBuffer:
    case CanSignal:
    case HasInputClock: return 1;
    case HasDurations:
    case CanSetClock:
    case Echoes:
    case Flush: return 0;
    case Version: return DriverVersion;
    case TicksPerSecond: return MillisecondsPerSecond;
    case CachesControllers: return midiCachesControllers();
    case HasUnreadInput: return midiHasUnreadInput();
    }
    fail();
    return 0;
}

void primitiveMIDIParameterGet() {
    const Call call{1};
    call.answerInteger(valueOf(Parameter{call[0].smallInteger()}));
}

void primitiveMIDIParameterSet() {
    const Call call{2};
    const Parameter parameter{call[0].smallInteger()};
    const int32_t value = call[1].smallInteger();
    if (failed()) return;
    switch (parameter) {
    case Parameter::Echoes: break;  // accepted, though input is never echoed
    case Parameter::CachesControllers: midiSetCachesControllers(value != 0); break;
    case Parameter::Flush: midiFlush(); break;
    default: fail();
    }
    call.answerReceiver();
}

void primitiveMIDIParameterGetOrSet() {
    if (Call{}.argumentCount() == 1)
        primitiveMIDIParameterGet();
    else
        primitiveMIDIParameterSet();
}

int initialiseModule() { return midiInitialise(); }

int shutdownModule() {
    midiShutdown();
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
