// The sample image. Given the arguments `tour <file>`, it goes through its scenes by itself, writes a picture
// of its screen to the file, and quits.
#pragma once

#include <string>

namespace gorvel::sample {

void saveSampleImage(const std::string& path);

}  // namespace gorvel::sample
