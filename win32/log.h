// The host's own side of the program's output. For any thread.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "gorvel/win32/resource.h"

namespace gorvel::host {

using Stream = UniqueResource<FILE*, std::fclose>;

// Does nothing if there is no log file, or if it cannot be opened.
void appendToLog(std::string_view text);

// What would go to standard output goes to this stream; null ends that.
void redirectStandardOutput(FILE* stream);

// The local date and time, and a newline.
std::string dateAndTimeText();

}  // namespace gorvel::host
