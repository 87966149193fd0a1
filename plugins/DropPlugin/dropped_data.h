// Taking what another program drops: files by their names, and a picture as a temporary BMP file.
#pragma once

#include <windows.h>

#include <objidl.h>

#include <optional>
#include <string>
#include <vector>

namespace gorvel::drop {

bool offersUsableFormat(IDataObject& data);

// Nothing if the data comes in no usable format; no names if a picture could not be saved.
std::optional<std::vector<std::string>> takeDroppedFiles(IDataObject& data);

}  // namespace gorvel::drop
