// Sending MIDI messages, at once or when they are due.
#include "output_port.h"

#include <algorithm>

#include "gorvel/win32/output.h"
#include "system_calls.h"

namespace gorvel::midi {
namespace {

// Passes written bytes through the parser, which calls back with whole messages. A short message
// that is due goes straight to the device, and a later one into the schedule, from which a worker
// thread sends it in time. The mutex guards the schedule between the two threads. Long messages go
// out at once, each in a buffer that is used again when the device has done with it.
constexpr DWORD BusyLimitMilliseconds = 5000;

using HeldMutex = host::UniqueResource<HANDLE, ReleaseMutex>;

// False if the time runs out.
HeldMutex acquire(const host::Handle& mutex, DWORD milliseconds = INFINITE) {
    return HeldMutex{WaitForSingleObject(mutex.get(), milliseconds) == WAIT_OBJECT_0 ? mutex.get() : nullptr};
}

// The device sets the flag on a thread of its own. MIDIHDR is packed, so the flag is read as volatile.
bool isDone(const volatile MIDIHDR& header) { return (header.dwFlags & MHDR_DONE) != 0; }

}  // namespace

OutputPort::OutputPort()
    : parser_([this](uint32_t message, uint32_t due) { return midiQueueShortMessage(message, due); },
              [this](std::span<const uint8_t> message) { sendLongMessage(message); }),
      scheduleMutex_(CreateMutexA(nullptr, FALSE, nullptr)) {}

OutputPort::~OutputPort() {
    // The thread uses the device, so it ends first. The reset makes the device give up its long
    // buffers, which must be unprepared before it is closed.
    worker_.stop();
    if (!device_) return;
    systemCalls.outReset(device_);
    for (LongMessage& message : longMessages_) unprepare(message.header);
    systemCalls.outClose(device_);
}

bool OutputPort::startThread() {
    // The thread may start before the device is open, as it sleeps until a message is scheduled.
    if (scheduleMutex_ && worker_.start([this] { midiOutputThread(); }, THREAD_PRIORITY_TIME_CRITICAL))
        return true;
    host::logLastSystemError("CreateThread() failed");
    return false;
}

MMRESULT OutputPort::open(UINT device) {
    HMIDIOUT handle = nullptr;
    // Without a callback, the end of a long message shows only in its header's flag.
    const MMRESULT result = systemCalls.outOpen(&handle, device, 0, 0, CALLBACK_NULL);
    if (result == MMSYSERR_NOERROR) device_ = handle;
    return result;
}

std::optional<size_t> OutputPort::write(std::span<const uint8_t> bytes, int32_t delay) {
    // The sum wraps with the clock. At 1000 a delay of 50 gives 1050, and a delay of -1 gives 999,
    // which is sent at once.
    return parser_.write(bytes, systemCalls.now() + static_cast<uint32_t>(delay));
}

void OutputPort::flush() {
    // Held over both steps, so that the thread sends nothing from the schedule between them.
    const HeldMutex held = acquire(scheduleMutex_);
    schedule_.clear();
    systemCalls.outReset(device_);
}

bool OutputPort::midiQueueShortMessage(uint32_t message, uint32_t due) {
    if (timeFrom(systemCalls.now(), due) <= 0) {
        systemCalls.outShortMsg(device_, message);
        return true;
    }

    const HeldMutex held = acquire(scheduleMutex_, BusyLimitMilliseconds);
    if (!held) {
        host::printFormatted("MIDI: Output busy for more than 5 seconds.\n");
        return false;
    }
    // The refusal goes back through the parser, and write answers fewer bytes than it was given.
    if (schedule_.isFull()) return false;
    // The thread may be in a pause reckoned from an older schedule, and waking it makes it reckon
    // anew.
    if (schedule_.add(message, due)) worker_.wake();
    return true;
}

void OutputPort::midiOutputThread() {
    DWORD pause = INFINITE;
    while (worker_.sleep(pause)) pause = sendDueMessages();
}

DWORD OutputPort::sendDueMessages() {
    const HeldMutex held = acquire(scheduleMutex_);
    while (!schedule_.isEmpty()) {
        const int32_t pause = timeFrom(systemCalls.now(), schedule_.firstDue());
        // At 1000, messages due at 990 and 1000 are sent, and one due at 1030 gives a pause of 30.
        if (pause > 0) return static_cast<DWORD>(pause);
        systemCalls.outShortMsg(device_, schedule_.takeFirst());
    }
    return INFINITE;
}

void OutputPort::sendLongMessage(std::span<const uint8_t> bytes) {
    const auto spent =
        std::ranges::find_if(longMessages_, [](const LongMessage& old) { return isDone(old.header); });
    LongMessage& message = spent != longMessages_.end() ? *spent : longMessages_.emplace_front();
    MIDIHDR& header = message.header;
    // A used entry is still prepared from its last message, and clearing the header below would
    // lose the flag that says so.
    unprepare(header);

    std::ranges::copy(bytes, message.bytes.begin());
    header = {};
    // The device reads from the entry itself, so its bytes stay untouched until the header is
    // done.
    header.lpData = reinterpret_cast<char*>(message.bytes.data());
    header.dwBufferLength = header.dwBytesRecorded = static_cast<DWORD>(bytes.size());
    if (systemCalls.outPrepareHeader(device_, &header, sizeof header) != MMSYSERR_NOERROR ||
        systemCalls.outLongMsg(device_, &header, sizeof header) != MMSYSERR_NOERROR)
        header.dwFlags |= MHDR_DONE;
}

void OutputPort::unprepare(MIDIHDR& header) {
    if (header.dwFlags & MHDR_PREPARED) systemCalls.outUnprepareHeader(device_, &header, sizeof header);
}

}  // namespace gorvel::midi
