// Recognising image files, and finding one when none was named.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace gorvel::host {

// The size of the file less any prefix; 0 if it cannot be opened or is no image.
uint64_t imageDataSizeOfFile(const std::string& name);
inline bool looksLikeImageFile(const std::string& name) { return imageDataSizeOfFile(name) != 0; }

std::optional<std::string> singleImageInCurrentDir();
// Nothing if the user cancels.
std::optional<std::string> askForImageFile();

}  // namespace gorvel::host
