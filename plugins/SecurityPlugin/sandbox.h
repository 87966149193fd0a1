// Which paths lie within the directory that untrusted code may use.
//
// The test is on the text alone, and errs on the side of refusing: it minds case, and takes any two dots in
// a row for a way out. An empty sandbox admits nothing.
#pragma once

#include <string_view>

namespace gorvel::security {

bool admitsFile(std::string_view sandbox, std::string_view path);
// Also admits the sandbox itself, written without a separator at its end.
bool admitsDirectory(std::string_view sandbox, std::string_view path);

}  // namespace gorvel::security
