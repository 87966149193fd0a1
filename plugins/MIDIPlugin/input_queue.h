// The messages that have arrived at a port. One thread adds and one reads, and neither takes a lock.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

namespace gorvel::midi {

constexpr size_t StampSize = sizeof(uint32_t);

class InputQueue {
public:
    static constexpr uint32_t Capacity = 1024;

    // A full queue drops the newcomer.
    void add(uint32_t message, uint32_t stamp);

    // For any thread.
    bool hasUnread() const { return readCount_ != addedCount_; }

    // Writes the time stamp of the first message and then as many bytes of messages as fit, and answers the
    // number of bytes written. The buffer has room for more than the stamp.
    size_t read(std::span<uint8_t> buffer);
    // For the reading thread.
    void clear();

private:
    struct Entry {
        uint32_t message;
        uint32_t stamp;
    };

    // Message number n is entry n modulo the capacity. One that a read has cut stays until all of it is read.
    std::array<Entry, Capacity> ring_{};
    std::atomic<uint32_t> addedCount_ = 0;
    std::atomic<uint32_t> readCount_ = 0;
    size_t bytesReadOfFirst_ = 0;
};

}  // namespace gorvel::midi
