// Writing a picture to a file, through FilePlugin.
#pragma once

#include "samples/canvas.h"

namespace gorvel::sample {

// A function that takes a path, and writes what is on the canvas there as a PNG file.
Function definePngWriter(Image& image, const Canvas& canvas);

}  // namespace gorvel::sample
