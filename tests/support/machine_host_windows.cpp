// The real host, without its start-up: there is no window and no periodic timer.
#include "core/image/image_file.h"
#include "tests/support/machine_host.h"
#include "tests/support/utilities/files.h"

namespace gorvel::test {

void startHostWith(std::span<const uint8_t> image) {
    constexpr uint64_t HeapRoom = 4 << 20;
    const ScratchDirectory directory;
    const std::string path = (directory / "test.image").string();
    writeFile(path, image);

    const host::ImageFileHandle file = host::imageFileOpen(path.c_str(), "rb");
    core::loadImageFile(file, image.size() + HeapRoom, 0);
    host::imageFileClose(file);
}

std::string capturedOutput() { return {}; }

}  // namespace gorvel::test
