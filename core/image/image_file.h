// Loading the image, and saving it as a snapshot.
#pragma once

#include <cstdint>

#include "core/host.h"

namespace gorvel::core {

constexpr uint32_t ImageFormatVersion = 9804;
// An image may follow a prefix of this size.
constexpr uint32_t ImagePrefixSize = 512;

constexpr bool isImageFormatVersion(uint32_t word) { return word == ImageFormatVersion; }

// What the image's header keeps from one run to the next, besides the heap.
struct ImageSettings {
    uint32_t savedWindowSize = 0;  // as host::ioWindowExtent answers it
    bool fullScreenFlag = false;
    int32_t imageParameter = 0;  // VM parameter 23
};

inline ImageSettings imageSettings;

// Reads the image that begins at `offset` into a new heap and makes it ready to run; ends the program if it
// cannot. Answers the size of its heap data.
uint32_t loadImageFile(host::ImageFileHandle file, uint64_t heapSize, uint64_t offset);

// False until loadImageFile has returned: before that there is no stack to look at.
bool isImageLoaded();

// Writes the heap as it stands to the file that the host names. A failure leaves the old file as it was.
bool saveImageFile();

// The snapshot primitive: the running image gets false for an answer, and the saved one true.
void snapshotImage(bool setsFileType);

}  // namespace gorvel::core
