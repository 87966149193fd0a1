// Turning the data of an image file into a heap that the core can rely on.
#pragma once

#include "core/image/image_header.h"

namespace gorvel::core {

// The data lies at memoryStart, as it was in the file. Brings it into this machine's byte order, relocates it
// and sets the heap's registers. Answers whether the collector can work on the result, the core can make and
// recognise objects by the well-known classes, and the interpreter can take up its active process. Whether
// the methods make sense is not examined.
bool adoptImageData(const ImageFileHeader& header, bool isSwapped);

}  // namespace gorvel::core
