// Cuts the bytes that the image writes into messages. A message may be spread over several writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace gorvel::midi {

constexpr size_t MaxExclusiveLength = 512;

class MessageParser {
public:
    // Answers whether it has accepted the message.
    using ShortReceiver = std::function<bool(uint32_t message, uint32_t due)>;
    using ExclusiveReceiver = std::function<void(std::span<const uint8_t> message)>;

    MessageParser(ShortReceiver shortReceiver, ExclusiveReceiver exclusiveReceiver);

    // Answers the number of bytes taken, which stops short of a message that was refused, so that the rest
    // can be written again. Answers nothing if a system-exclusive message is too long; that one is discarded.
    std::optional<size_t> write(std::span<const uint8_t> bytes, uint32_t due);

private:
    struct ShortMessage {
        uint32_t word = 0;
        size_t held = 0;
        size_t length = 0;
        uint32_t due = 0;  // that of the write which began it
    };

    // Both answer the number of bytes taken.
    size_t continueShort(ShortMessage message, std::span<const uint8_t> bytes);
    std::optional<size_t> midiSysExContinue(std::span<const uint8_t> bytes);

    ShortReceiver shortReceiver_;
    ExclusiveReceiver exclusiveReceiver_;
    // At most one of the two is under way.
    std::optional<ShortMessage> partial_;
    std::vector<uint8_t> exclusive_;
};

}  // namespace gorvel::midi
