// Window messages, for tests that have no windows.h.
#pragma once

#include <cstdint>

namespace gorvel::test {

constexpr uint32_t CloseMessage = 0x0010;
constexpr uint32_t SystemCommandMessage = 0x0112;
constexpr int CloseCommand = 0xF060;
constexpr int MinimiseCommand = 0xF020;

// Lets an image that is in awaitStep go on.
constexpr uint32_t StepMessage = 0x8100;

}  // namespace gorvel::test
