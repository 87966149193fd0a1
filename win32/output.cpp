#include "gorvel/win32/output.h"

#include <atomic>
#include <cstdarg>
#include <ctime>
#include <mutex>

#include "core/host.h"
#include "gorvel/win32/threads.h"
#include "gorvel/win32/window.h"
#include "win32/command_line.h"
#include "win32/console.h"
#include "win32/display.h"
#include "win32/ending.h"
#include "win32/log.h"

namespace gorvel::host {
namespace {

// Appending is a seek and a write, which two threads must not interleave. Never destroyed: a module's thread
// may still print while the program ends.
Lock& logLock = *new Lock;

std::atomic<FILE*> standardOutputSink{nullptr};

std::string formatValues(const char* format, va_list values) {
    char text[MaxFormattedLength + 1];
    const int length = std::vsnprintf(text, sizeof text, format, values);
    return {text, std::min<size_t>(std::max(length, 0), MaxFormattedLength)};
}

void writeText(FILE* stream, std::string_view text) {
    if (stream == stdout || stream == stderr) {
        appendToLog(text);
        appendToConsole(text);
    }
    if (FILE* sink = standardOutputSink; sink && stream == stdout) stream = sink;
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

int showMessageBox(HWND owner, UINT style, const char* title, const std::string& text) {
    handOverWaitingArea();
    if (!isNtService()) return MessageBoxA(owner, text.c_str(), title, style | MB_SETFOREGROUND);
    ioPrint(text + "\n");
    return IDCANCEL;
}

}  // namespace

// The text that a variadic function has been asked for.
#define GORVEL_FORMAT_VALUES(text, format)           \
    va_list values;                                  \
    va_start(values, format);                        \
    std::string text = formatValues(format, values); \
    va_end(values)

std::string formatText(const char* format, ...) {
    GORVEL_FORMAT_VALUES(text, format);
    return text;
}

int printFormatted(const char* format, ...) {
    GORVEL_FORMAT_VALUES(text, format);
    writeText(stdout, text);
    return 1;
}

int consoleFprintf(FILE* stream, const char* format, ...) {
    GORVEL_FORMAT_VALUES(text, format);
    writeText(stream, text);
    return 1;
}

int messageBoxFormat(UINT style, const char* title, const char* format, ...) {
    GORVEL_FORMAT_VALUES(text, format);
    return showMessageBox(stWindow, style, title, text);
}

void fatalMessageBox(const char* format, ...) {
    GORVEL_FORMAT_VALUES(text, format);
    isEnding = true;
    showMessageBox(nullptr, MB_OK | MB_TASKMODAL, "Gorvel!", text);
    ioExit(FailureStatus);
}

void logLastSystemError(const char* prefix) {
    const DWORD error = GetLastError();
    char text[MaxFormattedLength + 1] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                   MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    printFormatted("%s (%ld) -- %s\n", prefix, static_cast<long>(error), text);
    SetLastError(error);
}

void appendToLog(std::string_view text) {
    if (options.logFilePath.empty()) return;
    const std::scoped_lock guard{logLock};
    // Closed after every text, so that the log is complete even after a crash.
    const Stream log{std::fopen(options.logFilePath.c_str(), "at")};
    if (log) std::fwrite(text.data(), 1, text.size(), log.get());
}

void redirectStandardOutput(FILE* stream) { standardOutputSink = stream; }

std::string dateAndTimeText() {
    const std::time_t now = std::time(nullptr);
    const char* text = std::ctime(&now);
    return text ? text : "\n";
}

void ioPrint(std::string_view text) { writeText(stdout, text); }
void ioWaitForCharacter() { std::getchar(); }
void ioSoundBell() { MessageBeep(MB_OK); }

}  // namespace gorvel::host
