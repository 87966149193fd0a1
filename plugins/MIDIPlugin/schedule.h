// The short messages that wait for their time, earliest first. Those due together keep their order.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace gorvel::midi {

// The clock wraps, so times are compared only by their differences.
constexpr int32_t timeFrom(uint32_t start, uint32_t end) { return static_cast<int32_t>(end - start); }

class Schedule {
public:
    static constexpr size_t Capacity = 1024;

    bool isEmpty() const { return count_ == 0; }
    bool isFull() const { return count_ == Capacity; }
    void clear() { count_ = 0; }

    // Answers whether the message is now the first.
    bool add(uint32_t message, uint32_t due) {
        heap_[count_++] = {message, due, ++lastSerial_};
        std::push_heap(heap_.begin(), heap_.begin() + count_, isLater);
        return heap_.front().serial == lastSerial_;
    }

    uint32_t firstDue() const { return heap_.front().due; }

    uint32_t takeFirst() {
        std::pop_heap(heap_.begin(), heap_.begin() + count_, isLater);
        return heap_[--count_].message;
    }

private:
    struct Entry {
        uint32_t message;
        uint32_t due;
        uint64_t serial;
    };

    static bool isLater(const Entry& entry, const Entry& other) {
        return entry.due != other.due ? timeFrom(other.due, entry.due) > 0 : entry.serial > other.serial;
    }

    std::array<Entry, Capacity> heap_{};
    size_t count_ = 0;
    uint64_t lastSerial_ = 0;
};

}  // namespace gorvel::midi
