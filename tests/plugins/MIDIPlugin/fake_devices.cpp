/*
 * Replaces the MIDI calls of Windows with functions that act on one FakeMidiDevices object. The
 * constructor installs them in midi::systemCalls and the destructor puts default ones back. Opened
 * devices, sent messages and the names of calls are recorded under the object's lock, where sent
 * and takeCalls pick them up. Input goes the other way: inOpen keeps the callback, and receive
 * calls it with a message.
 */
#include "fake_devices.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/utilities/waiting.h"

namespace gorvel::test {
namespace {

// The replacements are plain function pointers that cannot capture anything, so they find their
// object here. Only one can therefore be in use at a time.
FakeMidiDevices* fake = nullptr;

template <class Capabilities>
MMRESULT describe(const char* kind, UINT_PTR device, UINT count, Capabilities* capabilities) {
    // The mapper is the device number -1, far above any count, and is accepted even without
    // devices. The cast below makes its name end in -1.
    if (device != MIDI_MAPPER && device >= count) return MMSYSERR_BADDEVICEID;
    std::snprintf(capabilities->szPname, MAXPNAMELEN, "%s %d", kind, int(device));
    return MMSYSERR_NOERROR;
}

// Notes the call, and sets a flag that it changes.
MMRESULT note(const std::string& name, bool* flag = nullptr, bool value = false) {
    const std::scoped_lock guard{fake->lock};
    fake->calls += name + "; ";
    if (flag) *flag = value;
    return MMSYSERR_NOERROR;
}

MMRESULT send(Bytes message) {
    const std::scoped_lock guard{fake->lock};
    // A message sent before the output is opened or after it is closed fails the test.
    EXPECT_TRUE(fake->isOutputOpen);
    fake->messages.push_back(std::move(message));
    return MMSYSERR_NOERROR;
}

void replaceOutputCalls(midi::SystemCalls& calls) {
    calls.outGetNumDevs = []() WINAPI { return fake->outputCount; };
    calls.outGetDevCaps = [](UINT_PTR device, MIDIOUTCAPSA* capabilities, UINT)
                              WINAPI { return describe("Out", device, fake->outputCount, capabilities); };
    calls.outOpen = [](HMIDIOUT* handle, UINT device, DWORD_PTR, DWORD_PTR, DWORD) WINAPI {
        // A result other than zero plays a device that cannot be opened: neither the handle nor
        // the flag changes, and the call is not recorded.
        if (fake->openResult) return fake->openResult;
        *handle = reinterpret_cast<HMIDIOUT>(fake);
        return note("open out " + std::to_string(int(device)), &fake->isOutputOpen, true);
    };
    calls.outShortMsg = [](HMIDIOUT, DWORD word) WINAPI {
        ++fake->sendersWaiting;
        // A test can hold senders here by resetting the event. The counter lets it see them, and
        // lets outClose check that none is left inside.
        fake->outputReady.wait();
        --fake->sendersWaiting;
        // The first byte is the lowest of the word, so 0x007F3C90 is recorded as {0x90, 0x3C,
        // 0x7F}. Shorter messages also come out as three bytes.
        return send({uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16)});
    };
    calls.outPrepareHeader = [](HMIDIOUT, MIDIHDR* header, UINT) WINAPI -> MMRESULT {
        header->dwFlags |= MHDR_PREPARED;
        fake->preparedHeaders.push_back(header);
        return MMSYSERR_NOERROR;
    };
    calls.outUnprepareHeader = [](HMIDIOUT, MIDIHDR* header, UINT) WINAPI -> MMRESULT {
        // The done flag is set by outReset here, so a header can be released only after a reset,
        // and the next check wants it prepared and not yet released.
        EXPECT_TRUE(header->dwFlags & MHDR_DONE);
        EXPECT_EQ(std::erase(fake->preparedHeaders, header), 1U);
        return MMSYSERR_NOERROR;
    };
    calls.outLongMsg = [](HMIDIOUT, MIDIHDR* header, UINT) WINAPI {
        // The flags must be exactly this, so a header that is already done cannot be sent again
        // without being prepared anew.
        EXPECT_EQ(DWORD{header->dwFlags}, DWORD{MHDR_PREPARED});
        // Copies the bytes, since the header's buffer belongs to the caller.
        return send({header->lpData, header->lpData + header->dwBufferLength});
    };
    calls.outReset = [](HMIDIOUT) WINAPI {
        for (MIDIHDR* header : fake->preparedHeaders) header->dwFlags |= MHDR_DONE;
        return note("reset out");
    };
    calls.outClose = [](HMIDIOUT) WINAPI {
        // Closing comes last: every header must be released and every sender gone by then.
        EXPECT_TRUE(fake->preparedHeaders.empty());
        EXPECT_EQ(fake->sendersWaiting, 0);
        return note("close out", &fake->isOutputOpen, false);
    };
}

void replaceInputCalls(midi::SystemCalls& calls) {
    calls.inGetNumDevs = []() WINAPI { return fake->inputCount; };
    calls.inGetDevCaps = [](UINT_PTR device, MIDIINCAPSA* capabilities, UINT)
                             WINAPI { return describe("In", device, fake->inputCount, capabilities); };
    calls.inOpen = [](HMIDIIN* handle, UINT device, DWORD_PTR callback, DWORD_PTR instance, DWORD) WINAPI {
        if (fake->openResult) return fake->openResult;
        *handle = reinterpret_cast<HMIDIIN>(fake);
        // Kept for receive, which passes the instance back with each message.
        fake->callback = reinterpret_cast<decltype(fake->callback)>(callback);
        fake->instance = instance;
        return note("open in " + std::to_string(device), &fake->isInputOpen, true);
    };
    calls.inStart = [](HMIDIIN) WINAPI { return note("start", &fake->isInputStarted, true); };
    calls.inStop = [](HMIDIIN) WINAPI { return note("stop", &fake->isInputStarted, false); };
    calls.inReset = [](HMIDIIN) WINAPI { return note("reset in"); };
    calls.inClose = [](HMIDIIN) WINAPI { return note("close in", &fake->isInputOpen, false); };
}

}  // namespace

FakeMidiDevices::FakeMidiDevices() {
    // Must be set before a replaced call can run, since they all go through this pointer.
    fake = this;
    // Lets senders pass at once unless a test decides otherwise.
    outputReady.set();
    midi::systemCalls.now = []() WINAPI { return fake->clock.load(); };
    replaceOutputCalls(midi::systemCalls);
    replaceInputCalls(midi::systemCalls);
}

FakeMidiDevices::~FakeMidiDevices() {
    // Both devices must be closed before the fake goes, or the test fails.
    EXPECT_FALSE(isOutputOpen || isInputOpen);
    midi::systemCalls = {};
}

void FakeMidiDevices::receive(uint32_t message, uint32_t stamp) {
    // The lock is held during the callback, so a stop on another thread waits for the message to
    // be delivered, and after it no more arrive.
    const std::scoped_lock guard{lock};
    if (isInputStarted) callback(reinterpret_cast<HMIDIIN>(this), MIM_DATA, instance, message, stamp);
}

std::vector<Bytes> FakeMidiDevices::sent(size_t leastCount) {
    std::vector<Bytes> copy;
    // Tries until enough messages are there. On a timeout the test fails, but the caller still
    // gets what has arrived.
    EXPECT_TRUE(eventually([&] {
        const std::scoped_lock guard{lock};
        copy = messages;
        return copy.size() >= leastCount;
    }));
    return copy;
}

std::string FakeMidiDevices::takeCalls() {
    const std::scoped_lock guard{lock};
    // Empties the record, so each call answers only what happened since the last one.
    return std::exchange(calls, {});
}

}  // namespace gorvel::test
