// Gathering short and system-exclusive messages.
#include "message_parser.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "message.h"

namespace gorvel::midi {
namespace {

// Under running status a message has no status byte, and is taken to have two data bytes.
size_t outputLength(uint8_t first) { return isStatus(first) ? messageLength(first) : 2; }

}  // namespace

// Feeds the bytes to the message under way and hands each finished one to the receiver for its
// kind. In write, an exclusive message under way goes first, a first byte of length 0 begins a new
// one, and other bytes are gathered as a short message. What is unfinished waits in partial_ or
// exclusive_ for the next write.
MessageParser::MessageParser(ShortReceiver shortReceiver, ExclusiveReceiver exclusiveReceiver)
    : shortReceiver_(std::move(shortReceiver)), exclusiveReceiver_(std::move(exclusiveReceiver)) {}

std::optional<size_t> MessageParser::write(std::span<const uint8_t> bytes, uint32_t due) {
    size_t taken = 0;
    while (taken < bytes.size()) {
        const auto rest = bytes.subspan(taken);
        const size_t length = outputLength(rest.front());
        if (!exclusive_.empty()) {
            const auto count = midiSysExContinue(rest);
            if (!count) return std::nullopt;
            taken += *count;
        } else if (!partial_ && length == 0) {
            exclusive_.push_back(rest.front());
            ++taken;
        } else {
            const size_t count =
                continueShort(partial_.value_or(ShortMessage{.length = length, .due = due}), rest);
            // Only a refusal takes nothing, and then the caller keeps the bytes.
            if (count == 0) break;
            taken += count;
        }
    }
    return taken;
}

// The message is a copy, so a refusal leaves partial_ as it was before these bytes.
size_t MessageParser::continueShort(ShortMessage message, std::span<const uint8_t> bytes) {
    const size_t count = std::min(message.length - message.held, bytes.size());
    // The bytes 0x90, 0x3C, 0x40 make the word 0x403C90.
    for (const uint32_t byte : bytes.first(count)) message.word |= byte << (CHAR_BIT * message.held++);
    if (message.held < message.length)
        partial_ = message;
    else if (shortReceiver_(message.word, message.due))
        partial_.reset();
    else
        return 0;
    return count;
}

// Any status byte ends the message, but only the proper end belongs to it.
std::optional<size_t> MessageParser::midiSysExContinue(std::span<const uint8_t> bytes) {
    const auto status = std::ranges::find_if(bytes, isStatus);
    const auto dataCount = static_cast<size_t>(status - bytes.begin());
    // Keeps room for the end byte: at most 511 bytes before it, and 512 with it.
    if (exclusive_.size() + dataCount >= MaxExclusiveLength) {
        exclusive_.clear();
        return std::nullopt;
    }

    const bool hasEnded = status != bytes.end();
    const auto taken = bytes.first(dataCount + (hasEnded && *status == EndOfExclusive));
    exclusive_.insert(exclusive_.end(), taken.begin(), taken.end());
    if (hasEnded) {
        exclusiveReceiver_(exclusive_);
        exclusive_.clear();
    }
    // This is 0 if another status byte comes first. exclusive_ is empty by then, so write goes on
    // with that byte as a new message.
    return taken.size();
}

}  // namespace gorvel::midi
