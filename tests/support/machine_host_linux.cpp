/*
 * Resets the fake host before loading an image, and answers its collected output.
 */
#include "tests/support/machine_host.h"
#include "tests/support/test_host.h"

namespace gorvel::test {

void startHostWith(std::span<const uint8_t> image) {
    resetHost();
    loadImageBytes(image);
}

std::string capturedOutput() { return hostState.output; }

}  // namespace gorvel::test
