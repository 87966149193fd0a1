// MIDI's short messages. One is held in a word, its bytes in the order of the wire from the low end up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace gorvel::midi {

// The high four bits of a status byte. Below System, the low four are the channel.
enum class Kind : uint8_t {
    KeyPressure = 0xA0,
    ControlChange = 0xB0,
    ProgramChange = 0xC0,
    ChannelPressure = 0xD0,
    PitchBend = 0xE0,
    System = 0xF0,
};

constexpr size_t ChannelCount = 16;
constexpr int DataBits = 7;
constexpr uint8_t EndOfExclusive = 0xF7;

constexpr bool isStatus(uint8_t byte) { return byte >> DataBits != 0; }
constexpr Kind kindOf(uint8_t status) { return static_cast<Kind>(status - status % ChannelCount); }

// With the status byte. 0 stands for the start of a system-exclusive message, and for the undefined ones.
constexpr size_t messageLength(uint8_t status) {
    constexpr std::array<uint8_t, ChannelCount> SystemLengths{0, 2, 3, 2, 0, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1};
    switch (kindOf(status)) {
    case Kind::ProgramChange:
    case Kind::ChannelPressure: return 2;
    case Kind::System: return SystemLengths[status % ChannelCount];
    default: return 3;
    }
}

}  // namespace gorvel::midi
