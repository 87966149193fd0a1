// A module through which a test's image reports what it sees, waits for the test, and misbehaves on purpose.
#include <windows.h>

#include <xmmintrin.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include "gorvel/module.h"
#include "tests/win32/messages.h"

namespace gorvel::test {
namespace {

int stepsGranted = 0;

int countSteps(HWND, UINT message, WPARAM, LPARAM) {
    stepsGranted += message == StepMessage;
    return message == StepMessage;
}

std::string escaped(std::string_view text) {
    std::string result;
    for (const unsigned char character : text) {
        if (character >= ' ' && character <= '~')
            result += static_cast<char>(character);
        else
            result += "<" + std::to_string(character) + ">";
    }
    return result;
}

std::string describe(Value value) {
    if (value.isSmallInteger()) return std::to_string(value.smallInteger());
    if (value.isNil()) return "nil";
    if (value == Value::fromBoolean(true)) return "true";
    if (value == Value::fromBoolean(false)) return "false";
    if (value.isBytes()) return escaped(value.text());
    std::string text;
    const Fields fields = value.fields();
    for (size_t i = 0; i < fields.size(); ++i) text += (i == 0 ? "" : " ") + describe(fields[i]);
    return text;
}

DWORD WINAPI printFromThread(void* printFormatted) {
    reinterpret_cast<int (*)(const char*, ...)>(printFormatted)("%s at %.1f%%\n", "another thread", 99.5);
    return 0;
}

}  // namespace
}  // namespace gorvel::test

using namespace gorvel;
using namespace gorvel::test;

#define EXPORT extern "C" [[gnu::dllexport]]

EXPORT int initialiseModule() {
    *findExport<decltype(&countSteps)>("firstMessageHook", "") = countSteps;
    return 1;
}

namespace exported {
EXPORT int setInterpreter(const OperationsTable* table) { return gorvel::setInterpreter(table); }
}  // namespace exported

EXPORT int shutdownModule() {
    print("%s\n", "test_aid shut down");
    return 1;
}

// Prints the receiver on a line of its own.
EXPORT void primitiveShow() {
    const Call call{0};
    print("%s\n", describe(call.receiver()).c_str());
    call.answerReceiver();
}

EXPORT void primitiveTakeStep() {
    const bool isGranted = stepsGranted > 0;
    stepsGranted -= isGranted;
    Call{0}.answerBoolean(isGranted);
}

// Answers the microseconds since it was last called.
EXPORT void primitiveLapTime() {
    using namespace std::chrono;
    static auto last = steady_clock::now();
    const auto now = steady_clock::now();
    const auto lap = duration_cast<microseconds>(now - std::exchange(last, now));
    Call{0}.answerInteger(static_cast<int32_t>(lap.count()));
}

// The interpreter's thread waits, without pumping messages, for another that prints.
EXPORT void primitivePrintFromThread() {
    const HANDLE thread =
        CreateThread(nullptr, 0, printFromThread, findExport<void>("printf", ""), 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    Call{0}.answerReceiver();
}

EXPORT void primitiveWriteToAddress() {
    *reinterpret_cast<volatile int*>(intptr_t{Call{0}.receiver().smallInteger()}) = 0;
}

// Answers whether an overflow that traps gives infinity all the same.
EXPORT void primitiveOverflowWithTrap() {
    _MM_SET_EXCEPTION_MASK(_MM_MASK_MASK & ~_MM_MASK_OVERFLOW);
    volatile double huge = 1e300;
    huge = huge * huge;
    Call{0}.answerBoolean(huge > 1e308 && _MM_GET_EXCEPTION_MASK() == _MM_MASK_MASK);
}

EXPORT void primitiveHang() { Sleep(INFINITE); }
