// The host's clock and calendar. For any thread.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>

namespace gorvel::host {

constexpr int32_t MillisecondTickMask = (1 << 30) - 1;

// Milliseconds, wrapping at MillisecondTickMask.
int32_t millisecondTick();

// For telling the handles of this run from those that were saved with the image. Never 0.
inline uint32_t newSessionId() { return std::max<uint32_t>(GetTickCount(), 1); }

// Seconds from 1 January 1901 to the given date and time, modulo 2^32.
uint32_t secondsSince1901(const SYSTEMTIME& time);

}  // namespace gorvel::host
