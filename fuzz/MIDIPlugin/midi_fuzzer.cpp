// Any bytes must give the same messages written whole as written in pieces to a port that is often full.
#include <algorithm>
#include <cstdlib>

#include "plugins/MIDIPlugin/message_parser.h"

using namespace gorvel::midi;

namespace {

// Short messages as words and long ones as bytes, up to one that is too long.
std::vector<uint32_t> messagesOf(std::span<const uint8_t> bytes, size_t pieceSize, bool isOftenFull) {
    std::vector<uint32_t> sent;
    bool isFull = false;
    const auto sendShort = [&](uint32_t message, uint32_t) {
        isFull = isOftenFull && !isFull;
        if (!isFull) sent.push_back(message);
        return !isFull;
    };
    const auto sendLong = [&](std::span<const uint8_t> message) {
        if (message.size() > MaxExclusiveLength) std::abort();
        sent.insert(sent.end(), message.begin(), message.end());
    };
    MessageParser parser{sendShort, sendLong};
    while (!bytes.empty()) {
        const auto taken = parser.write(bytes.first(std::min(pieceSize, bytes.size())), 0);
        if (!taken) break;
        bytes = bytes.subspan(*taken);
    }
    return sent;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (messagesOf({data, size}, size, false) != messagesOf({data, size}, 1 + size % 7, true)) std::abort();
    return 0;
}
