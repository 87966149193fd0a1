#include "gorvel/win32/clock.h"

#include <mmsystem.h>

#include <algorithm>
#include <array>

#include "core/host.h"

namespace gorvel::host {

int32_t millisecondTick() { return static_cast<int32_t>(timeGetTime() & MillisecondTickMask); }
int32_t ioMillisecondClock() { return millisecondTick(); }
uint32_t ioTickCount() { return GetTickCount(); }

uint32_t secondsSince1901(const SYSTEMTIME& time) {
    static constexpr std::array DaysBeforeMonth{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    constexpr int February = 2;
    constexpr int FirstYear = 1901;
    constexpr int DaysPerYear = 365;

    // Every fourth year is a leap year for longer than 32 bits of seconds last.
    const int64_t years = time.wYear - FirstYear;
    const int month = std::clamp<int>(time.wMonth, 1, DaysBeforeMonth.size());
    const bool isPastLeapDay = month > February && years % 4 == 3;
    const int64_t days =
        DaysPerYear * years + years / 4 + isPastLeapDay + DaysBeforeMonth[month - 1] + time.wDay - 1;
    return static_cast<uint32_t>(((days * 24 + time.wHour) * 60 + time.wMinute) * 60 + time.wSecond);
}

uint32_t ioLocalSeconds() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return secondsSince1901(now);
}

}  // namespace gorvel::host
