// Where the image is: the part of the host's paths that only the host may change.
#pragma once

#include <string>

#include "gorvel/win32/paths.h"

namespace gorvel::host {

void setImageName(std::string name);
// Makes the image's name a full path of long names, and takes the image's directory from it.
void resolveStartupPaths();

// Replaces each 8.3 component of a full path by its long name, as long as the path stays short enough to use.
std::string expandShortPathNames(std::string path);

}  // namespace gorvel::host
