// From coefficients to samples.
#pragma once

#include "block.h"

namespace gorvel::jpegreader {

// Dequantises and transforms in place.
void jpegReaderIdctBlock(Block& block, const Block& quantisation);

}  // namespace gorvel::jpegreader
