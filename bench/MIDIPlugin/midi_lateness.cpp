// Schedules a second of MIDI messages on a device that only notes when each arrives, and prints the given
// percentile of their lateness in seconds.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

#include "gorvel/win32/threads.h"
#include "plugins/MIDIPlugin/system_calls.h"
#include "tests/support/machine.h"

namespace {

using namespace gorvel;
using Seconds = std::chrono::duration<double>;

constexpr size_t MessageCount = 200;
constexpr int Spacing = 5;  // milliseconds
constexpr int FirstDelay = 200;

// The module reads the same clock, cut to whole milliseconds as the system's is.
Seconds now() { return std::chrono::steady_clock::now().time_since_epoch(); }
int64_t wholeMilliseconds() { return std::chrono::floor<std::chrono::milliseconds>(now()).count(); }

std::array<Seconds, MessageCount> arrivals;
size_t arrivedCount = 0;
const host::Event allArrived;

// The system's calling convention, which at 32 bits a lambda does not have.
DWORD WINAPI nowInMilliseconds() { return DWORD(wholeMilliseconds()); }
UINT WINAPI oneDevice() { return 1; }
MMRESULT WINAPI openDevice(HMIDIOUT*, UINT, DWORD_PTR, DWORD_PTR, DWORD) { return MMSYSERR_NOERROR; }

MMRESULT WINAPI noteArrival(HMIDIOUT, DWORD) {
    arrivals[arrivedCount++] = now();
    if (arrivedCount == MessageCount) allArrived.set();
    return MMSYSERR_NOERROR;
}

void replaceDevice(midi::SystemCalls& calls) {
    calls.now = nowInMilliseconds;
    calls.outGetNumDevs = oneDevice;
    calls.outOpen = openDevice;
    calls.outShortMsg = noteArrival;
}

}  // namespace

int main(int argumentCount, char** arguments) {
    if (argumentCount != 2) return EXIT_FAILURE;
    replaceDevice(midi::systemCalls);
    timeBeginPeriod(1);
    const test::Machine machine{"MIDIPlugin"};
    if (machine.call("primitiveMIDIOpenPort", test::nil, 0, 0, 0).failed()) return EXIT_FAILURE;

    const test::Handle note = machine.make(std::vector<uint8_t>{0x90, 60, 100});
    const int64_t start = wholeMilliseconds() + FirstDelay;
    for (size_t i = 0; i < MessageCount; ++i)
        machine.call("primitiveMIDIWrite", test::nil, 0, note,
                     start + int64_t(i) * Spacing - wholeMilliseconds());
    allArrived.wait();

    for (size_t i = 0; i < MessageCount; ++i)
        arrivals[i] -= std::chrono::milliseconds{start + int64_t(i) * Spacing};
    std::ranges::sort(arrivals);
    std::printf("%.6f\n", arrivals.at(MessageCount * std::stoul(arguments[1]) / 100).count());
    return EXIT_SUCCESS;
}
