// The table of MIDI ports, and the thread that tells the image of input.
#include <algorithm>
#include <memory>
#include <mutex>

#include "gorvel/win32/output.h"
#include "input_port.h"
#include "output_port.h"
#include "ports.h"
#include "system_calls.h"

namespace gorvel::midi {
namespace {

// Keeps one Driver with a table of ports, in which outputs are numbered first and inputs after
// them. Opening a port puts an OutputPort or an InputPort in its entry, and writes, reads and
// flushes go to whichever is there. When input arrives, the port wakes the signaller, whose thread
// signals the semaphore of every input with unread messages. The functions use the driver
// unchecked, so midiInitialise must have succeeded and midiShutdown not yet been called. Halving
// the table for each direction keeps both within it.
constexpr UINT MaxPortsOfOneDirection = MaxPortCount / 2;
// Keeps the low 28 bits, so the clock is never negative as an int32_t and starts again from 0
// after 268435455.
constexpr uint32_t ClockMask = 0x0FFFFFFF;

// While the port is open, it has one of the two.
struct MidiPort {
    std::unique_ptr<OutputPort> output;
    std::unique_ptr<InputPort> input;
};

struct Driver {
    int32_t outputCount = 0;
    int32_t inputCount = 0;
    std::atomic<bool> cachesControllers = false;
    // Only the interpreter's thread changes the table. It holds this to do so, and the signaller to look.
    host::Lock inputsLock;
    // Declared before the ports, which refer to it and to cachesControllers, so that both outlive
    // them.
    host::Worker signaller;
    std::array<MidiPort, MaxPortCount> midiPorts;

    // The ports are destroyed before the signaller, so its thread must end first or it would walk
    // a table that is going.
    ~Driver() { signaller.stop(); }
};

std::unique_ptr<Driver> driver;

// Takes the driver as a parameter, since the global pointer is already null while reset() runs the
// destructor that stops this thread.
void midiSignalThread(Driver& owner) {
    while (owner.signaller.sleep()) {
        const std::scoped_lock guard{owner.inputsLock};
        // A wake does not tell which port it came from, so all are looked at.
        for (const MidiPort& port : owner.midiPorts)
            if (port.input && port.input->queue().hasUnread())
                host::signalSemaphoreFromThread(port.input->semaphore());
    }
}

// Answers the port that was there, which the signaller no longer sees.
std::unique_ptr<InputPort> replaceInput(int32_t port, std::unique_ptr<InputPort> input) {
    const std::scoped_lock guard{driver->inputsLock};
    // The lock is let go before the caller destroys the old port, so closing a device does not
    // hold up the signaller.
    return std::exchange(driver->midiPorts[port].input, std::move(input));
}

UINT deviceOf(int32_t port) {
    // With two output devices there are three outputs: port 0 is the mapper, ports 1 and 2 are
    // devices 0 and 1, and port 3 is input device 0.
    if (midiPortDirection(port) == Direction::Input) return port - driver->outputCount;
    return port == 0 ? MIDI_MAPPER : port - 1;
}

template <class Capabilities>
std::string deviceName(MMRESULT(WINAPI* getCapabilities)(UINT_PTR, Capabilities*, UINT), UINT device) {
    Capabilities capabilities{};
    getCapabilities(device, &capabilities, sizeof capabilities);
    // The length is bounded by the array, in case the name fills it without a terminator.
    return {capabilities.szPname, strnlen(capabilities.szPname, sizeof capabilities.szPname)};
}

// Prints the reason unless the port has opened.
bool hasOpened(int32_t port, MMRESULT result) {
    if (result == MMSYSERR_NOERROR) return true;
    const bool isOutput = midiPortDirection(port) == Direction::Output;
    std::array<char, MAXERRORLENGTH> reason{};
    (isOutput ? midiOutGetErrorTextA : midiInGetErrorTextA)(result, reason.data(), reason.size());
    host::printFormatted("Failed to open MIDI %s device %s:\n%s\n", isOutput ? "output" : "input",
                         midiPortName(port).c_str(), reason.data());
    return false;
}

bool openOutput(int32_t port) {
    auto output = std::make_unique<OutputPort>();
    // The port enters the table only when both steps have succeeded; otherwise it is destroyed
    // here.
    if (!output->startThread() || !hasOpened(port, output->open(deviceOf(port)))) return false;
    driver->midiPorts[port].output = std::move(output);
    return true;
}

// The port is in the table before its device starts, so that the first message is signalled too.
bool openInput(int32_t port, int32_t semaphore) {
    replaceInput(port, std::make_unique<InputPort>(semaphore, driver->signaller, driver->cachesControllers));
    if (hasOpened(port, driver->midiPorts[port].input->open(deviceOf(port)))) return true;
    // Takes the port out of the table again, so that it does not count as open.
    midiPortClose(port);
    return false;
}

}  // namespace

bool midiInitialise() {
    driver = std::make_unique<Driver>();
    const UINT outputDevices = systemCalls.outGetNumDevs();
    // The mapper is one more than the devices, but is offered only if there is a device.
    driver->outputCount = outputDevices == 0 ? 0 : std::min(outputDevices + 1, MaxPortsOfOneDirection);
    driver->inputCount = std::min(systemCalls.inGetNumDevs(), MaxPortsOfOneDirection);
    if (!driver->signaller.start([&owner = *driver] { midiSignalThread(owner); }, THREAD_PRIORITY_NORMAL))
        driver.reset();
    return driver != nullptr;
}

void midiShutdown() { driver.reset(); }

int32_t midiClockNow() { return static_cast<int32_t>(systemCalls.now() & ClockMask); }

int32_t midiPortCount() { return driver->outputCount + driver->inputCount; }

Direction midiPortDirection(int32_t port) {
    return port < driver->outputCount ? Direction::Output : Direction::Input;
}

std::string midiPortName(int32_t port) {
    return midiPortDirection(port) == Direction::Output
               ? deviceName(systemCalls.outGetDevCaps, deviceOf(port))
               : deviceName(systemCalls.inGetDevCaps, deviceOf(port));
}

bool midiPortOpen(int32_t port, int32_t semaphore) {
    const auto& [output, input] = driver->midiPorts[port];
    // Opening an open port succeeds and changes nothing, so an input keeps its first semaphore.
    if (output || input) return true;
    return midiPortDirection(port) == Direction::Output ? openOutput(port) : openInput(port, semaphore);
}

void midiPortClose(int32_t port) {
    driver->midiPorts[port].output.reset();
    // Only inputs need the lock, as the signaller does not look at outputs.
    replaceInput(port, nullptr);
}

std::optional<size_t> midiPortWrite(int32_t port, std::span<const uint8_t> bytes, int32_t delay) {
    const auto& output = driver->midiPorts[port].output;
    return output ? output->write(bytes, delay) : std::nullopt;
}

std::optional<size_t> midiPortRead(int32_t port, std::span<uint8_t> buffer) {
    const auto& [output, input] = driver->midiPorts[port];
    // An open output is no failure here: it answers 0 bytes, while a closed port answers nothing.
    if (buffer.size() <= StampSize || (!output && !input)) return std::nullopt;
    return input ? input->queue().read(buffer) : 0;
}

bool midiHasUnreadInput() {
    return std::ranges::any_of(driver->midiPorts, [](const MidiPort& port) {
        return port.input && port.input->queue().hasUnread();
    });
}

void midiFlush() {
    for (const auto& [output, input] : driver->midiPorts) {
        if (output) output->flush();
        if (input) input->flush();
    }
}

bool midiCachesControllers() { return driver->cachesControllers; }
// Open inputs refer to this flag, so a change holds for their next message.
void midiSetCachesControllers(bool caches) { driver->cachesControllers = caches; }

}  // namespace gorvel::midi
