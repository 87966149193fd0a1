// What the primitives ask of the system's MIDI devices, which they know as numbered ports: first the mapper
// and the output devices, if there are any, then the input devices. An empty optional fails the primitive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace gorvel::midi {

// Every port number below is less than this.
constexpr int32_t MaxPortCount = 32;

enum class Direction { Input = 1, Output = 2 };

// The ports are numbered here, once.
bool midiInitialise();
void midiShutdown();

// In milliseconds, and always a SmallInteger.
int32_t midiClockNow();

int32_t midiPortCount();
Direction midiPortDirection(int32_t port);
std::string midiPortName(int32_t port);

// A port that is open stays as it is. The semaphore is signalled when input arrives.
bool midiPortOpen(int32_t port, int32_t semaphore);
void midiPortClose(int32_t port);

// Answers the number of bytes taken. The delay is in milliseconds.
std::optional<size_t> midiPortWrite(int32_t port, std::span<const uint8_t> bytes, int32_t delay);
// Answers the number of bytes written: a time stamp and messages, or nothing.
std::optional<size_t> midiPortRead(int32_t port, std::span<uint8_t> buffer);

bool midiHasUnreadInput();
// Drops all that is scheduled or unread.
void midiFlush();

bool midiCachesControllers();
void midiSetCachesControllers(bool caches);

}  // namespace gorvel::midi
