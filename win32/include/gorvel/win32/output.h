// Diagnostics and message boxes. Printing is for any thread and never waits for the window, so the caller may
// hold locks of its own. A formatted text is cut at MaxFormattedLength.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace gorvel::host {

constexpr size_t MaxFormattedLength = 4095;

[[gnu::format(gnu_printf, 1, 2)]] std::string formatText(const char* format, ...);

// The program's printf: writes to the log file, the console and standard output. Answers 1.
[[gnu::format(gnu_printf, 1, 2)]] int printFormatted(const char* format, ...);
// Writes to the stream; for stdout and stderr also to the log file and the console. Answers 1.
[[gnu::format(gnu_printf, 2, 3)]] int consoleFprintf(FILE* stream, const char* format, ...);

// Prints the prefix, the thread's last error and the system's text for it. Leaves the last error alone.
void logLastSystemError(const char* prefix);

// Shows a box that the main window owns, and answers the button pressed. An NT service has nobody to ask: it
// prints the text and answers IDCANCEL.
[[gnu::format(gnu_printf, 3, 4)]] int messageBoxFormat(UINT style, const char* title, const char* format,
                                                       ...);
// Shows a box, then ends the program with status -1.
[[noreturn, gnu::format(gnu_printf, 1, 2)]] void fatalMessageBox(const char* format, ...);

}  // namespace gorvel::host
