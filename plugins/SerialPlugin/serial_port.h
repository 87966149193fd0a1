// The serial ports COM1 to COM16, by their numbers. Any other number fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace gorvel::serial {

// The codes are the image's.
enum class StopBits : int32_t { OneAndAHalf, One, Two };
enum class Parity : int32_t { None, Odd, Even };
// On input, Hardware only raises DTR; on output it heeds CTS. Any other code means none.
enum class FlowControl : int32_t { None, XonXoff, Hardware };

struct LineSettings {
    int32_t baudRate;
    StopBits stopBits;
    Parity parity;
    int32_t dataBits;
    FlowControl inputFlow;
    FlowControl outputFlow;
    int32_t xonCharacter;
    int32_t xoffCharacter;
};

bool serialPortOpen(int32_t port, const LineSettings& settings);
// Discards what has not been sent yet. A port that is not open succeeds.
bool serialPortClose(int32_t port);
void serialPortsCloseAll();

// Both answer the number of bytes moved. A read takes what has arrived; a write waits for room.
std::optional<size_t> serialPortRead(int32_t port, std::span<uint8_t> bytes);
std::optional<size_t> serialPortWrite(int32_t port, std::span<const uint8_t> bytes);

}  // namespace gorvel::serial
