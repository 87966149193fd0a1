// Adding to a port's input, and reading it.
#include "input_queue.h"

#include <climits>
#include <cstring>

#include "message.h"

namespace gorvel::midi {

// Keeps messages in a ring between two running counts. The adding thread moves the added count,
// after it has filled the entry, and the reading thread moves the read count, after it has copied
// the bytes.
void InputQueue::add(uint32_t message, uint32_t stamp) {
    if (addedCount_ - readCount_ == Capacity) return;
    ring_[addedCount_ % Capacity] = {message, stamp};
    ++addedCount_;
}

size_t InputQueue::read(std::span<uint8_t> buffer) {
    if (!hasUnread()) return 0;
    std::memcpy(buffer.data(), &ring_[readCount_ % Capacity].stamp, StampSize);

    size_t written = StampSize;
    while (written < buffer.size() && hasUnread()) {
        const uint32_t message = ring_[readCount_ % Capacity].message;
        const size_t length = messageLength(static_cast<uint8_t>(message));
        while (written < buffer.size() && bytesReadOfFirst_ < length)
            buffer[written++] = static_cast<uint8_t>(message >> (CHAR_BIT * bytesReadOfFirst_++));
        // A buffer of 6 takes the stamp and two bytes of a three-byte message. The next read
        // repeats the stamp and goes on with the third byte.
        if (bytesReadOfFirst_ < length) break;
        bytesReadOfFirst_ = 0;
        ++readCount_;
    }
    return written > StampSize ? written : 0;
}

void InputQueue::clear() {
    bytesReadOfFirst_ = 0;
    readCount_ = addedCount_.load();
}

}  // namespace gorvel::midi
