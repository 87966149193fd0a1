// What a Machine needs of its host, beyond what the core does.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace gorvel::test {

// Brings the host into the state in which it starts, as far as it can be, and loads the image.
void startHostWith(std::span<const uint8_t> image);
// What has been printed, where the host keeps that instead of showing it.
std::string capturedOutput();

// Newest first, as at the end of the program. This one is the same on every host.
void unloadEveryModule();

}  // namespace gorvel::test
