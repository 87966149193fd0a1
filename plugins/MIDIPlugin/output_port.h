// An open MIDI output device, with the thread that sends its scheduled messages.
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <array>
#include <cstdint>
#include <forward_list>
#include <optional>
#include <span>

#include "gorvel/win32/worker.h"
#include "message_parser.h"
#include "schedule.h"

namespace gorvel::midi {

class OutputPort {
public:
    OutputPort();
    // What is still scheduled is dropped.
    ~OutputPort();

    // Logs the reason if it answers false.
    bool startThread();
    MMRESULT open(UINT device);

    // As MessageParser::write. System-exclusive messages are sent at once, whatever the delay.
    std::optional<size_t> write(std::span<const uint8_t> bytes, int32_t delay);
    void flush();

private:
    // The device reads it until the header has the done flag.
    struct LongMessage {
        MIDIHDR header;
        std::array<uint8_t, MaxExclusiveLength> bytes;
    };

    bool midiQueueShortMessage(uint32_t message, uint32_t due);
    void midiOutputThread();
    // Answers how long there will be nothing more to send.
    DWORD sendDueMessages();
    void sendLongMessage(std::span<const uint8_t> bytes);
    void unprepare(MIDIHDR& header);

    HMIDIOUT device_ = nullptr;
    MessageParser parser_;
    std::forward_list<LongMessage> longMessages_;
    // A mutex, since a wait for it must be able to give up. The thread holds it while it sends.
    host::Handle scheduleMutex_;
    Schedule schedule_;
    host::Worker worker_;
};

}  // namespace gorvel::midi
