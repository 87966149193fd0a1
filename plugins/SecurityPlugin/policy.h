// The three switches and the two directories. They last for the run, however often the module is started.
#pragma once

#include <string>
#include <string_view>

#include "gorvel/win32/system_modules.h"

namespace gorvel::security {

void forbid(Access access);

const std::string& secureDirectory();
const std::string& untrustedUserDirectory();

// Without file access, only what lies in the untrusted user directory is allowed.
bool allowsFile(std::string_view path);
bool allowsDirectory(std::string_view path);

}  // namespace gorvel::security
