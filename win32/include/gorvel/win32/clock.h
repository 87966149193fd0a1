// The host's clock and calendar. For any thread.
#pragma once

#include <windows.h>

#include <cstdint>

namespace gorvel::host {

constexpr int32_t MillisecondTickMask = (1 << 30) - 1;

// Milliseconds, wrapping at MillisecondTickMask.
int32_t millisecondTick();

// Seconds from 1 January 1901 to the given date and time, modulo 2^32.
uint32_t secondsSince1901(const SYSTEMTIME& time);

}  // namespace gorvel::host
