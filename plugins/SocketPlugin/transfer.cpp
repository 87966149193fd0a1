// Receiving and sending.
#include <algorithm>
#include <mutex>

#include "socket_record.h"
#include "system_calls.h"

namespace gorvel::network {
namespace {

int lengthOf(std::span<const uint8_t> bytes) {
    return static_cast<int>(std::min<size_t>(bytes.size(), INT32_MAX));
}

// A watcher that is finishing a close is left to it.
void rearm(bool& isReady, Watcher& watcher) {
    isReady = false;
    if (watcher.op != Watch::Close) watcher.wakeFor(Watch::Data);
}

// Turns what a receive or a send has just answered into a number of bytes, and notes why it moved none.
std::optional<size_t> outcomeOf(int result, SocketRecord& record, bool& isReady, Watcher& watcher) {
    if (result > 0) return result;
    if (result < 0 && wouldBlock()) {
        rearm(isReady, watcher);
        return 0;
    }
    if (record.type == SocketType::Tcp) record.state.status = ConnectionStatus::OtherEndClosed;
    if (result == 0) return 0;
    noteError(record);
    return std::nullopt;
}

std::optional<size_t> receiveBytes(SocketRecord& record, std::span<uint8_t> bytes) {
    if (bytes.empty()) return 0;
    char* const data = reinterpret_cast<char*>(bytes.data());
    int size = sizeof record.peer;
    const int result = record.type == SocketType::Udp ? recvfrom(record.socket.get(), data, lengthOf(bytes),
                                                                 0, generic(&record.peer), &size)
                                                      : recv(record.socket.get(), data, lengthOf(bytes), 0);
    return outcomeOf(result, record, record.state.isReadable, record.reader);
}

std::optional<size_t> sendBytes(SocketRecord& record, std::span<const uint8_t> bytes) {
    const char* const data = reinterpret_cast<const char*>(bytes.data());
    const int result =
        record.type == SocketType::Udp
            ? sendto(record.socket.get(), data, lengthOf(bytes), 0, generic(&record.peer), sizeof record.peer)
            : systemCalls.send(record.socket.get(), data, lengthOf(bytes), 0);
    return outcomeOf(result, record, record.state.isWritable, record.writer);
}

}  // namespace

std::optional<size_t> socketReceiveData(SocketRecord& record, std::span<uint8_t> bytes, size_t elementSize) {
    const std::scoped_lock guard{record.lock};
    const size_t kept = record.undelivered.copy(reinterpret_cast<char*>(bytes.data()), bytes.size());
    const auto received = receiveBytes(record, bytes.subspan(kept));
    if (!received && kept < elementSize) return std::nullopt;

    const size_t total = kept + received.value_or(0);
    record.undelivered.erase(0, kept);
    if (record.type == SocketType::Tcp) {
        const auto rest = bytes.first(total).last(total % elementSize);
        record.undelivered.append(rest.begin(), rest.end());
        // After an answer of 0 the image waits for a signal, so the rest of the word has to bring one.
        if (total < elementSize && received.value_or(0) > 0) rearm(record.state.isReadable, record.reader);
    }
    return total / elementSize;
}

std::optional<size_t> socketSendData(SocketRecord& record, std::span<const uint8_t> bytes,
                                     size_t elementSize) {
    if (bytes.empty()) return 0;
    const std::scoped_lock guard{record.lock};
    const auto sent = sendRestOfWord(record) ? sendBytes(record, bytes) : 0;
    if (!sent) return std::nullopt;

    // A word that has begun counts as sent: the image could only send it again whole.
    const size_t elements = (*sent + elementSize - 1) / elementSize;
    const auto rest = bytes.first(elements * elementSize).subspan(*sent);
    record.unsent.append(rest.begin(), rest.end());
    if (!record.unsent.empty()) rearm(record.state.isWritable, record.writer);
    return elements;
}

bool socketDataAvailable(SocketRecord& record) {
    const std::scoped_lock guard{record.lock};
    return record.state.status == ConnectionStatus::Connected && record.state.isReadable;
}

bool socketSendDone(SocketRecord& record) {
    const std::scoped_lock guard{record.lock};
    return record.state.status == ConnectionStatus::Connected && record.state.isWritable;
}

}  // namespace gorvel::network
