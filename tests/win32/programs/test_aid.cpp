// A module through which a test's image reports what it sees, waits for the test, and misbehaves on purpose.
#include <windows.h>

#include <xmmintrin.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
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

// Masked, 1 / 0 gives infinity and 0 / 0 not a number.
bool isMaskedResult(double value, bool isDivision) {
    return isDivision ? value == std::numeric_limits<double>::infinity() : std::isnan(value);
}

double sseQuotient(bool isDivision) {
    volatile double zero = 0.0;
    return (isDivision ? 1.0 : 0.0) / zero;
}

// The instruction that faults is retried, so it gives the masked result at once.
bool sseTraps(bool isDivision) {
    _MM_SET_EXCEPTION_MASK(_MM_MASK_MASK & ~(isDivision ? _MM_MASK_DIV_ZERO : _MM_MASK_INVALID));
    return isMaskedResult(sseQuotient(isDivision), isDivision) && _MM_GET_EXCEPTION_MASK() == _MM_MASK_MASK;
}

constexpr uint16_t X87DivideByZero = 0x0004;
constexpr uint16_t X87Invalid = 0x0001;
constexpr uint16_t X87Masks = 0x003F;

double x87Quotient(bool isDivision) {
    const double dividend = isDivision ? 1.0 : 0.0;
    const double zero = 0.0;
    double result;
    asm volatile("fldl %1\n\tfdivl %2\n\tfstpl %0" : "=m"(result) : "m"(dividend), "m"(zero));
    return result;
}

// The unit only notes the fault, and raises it at its next instruction: the store, which is then retried with
// the operand that the division left. Only the next division shows the masked result.
bool x87Traps(bool isDivision) {
    uint16_t control;
    asm volatile("fnstcw %0" : "=m"(control));
    control &= ~(isDivision ? X87DivideByZero : X87Invalid);
    asm volatile("fldcw %0" : : "m"(control));
    x87Quotient(isDivision);
    asm volatile("fnstcw %0" : "=m"(control));
    return (control & X87Masks) == X87Masks && isMaskedResult(x87Quotient(isDivision), isDivision);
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

// Faults that trap, by the receiver's number: 1 divides 1 by 0 and 2 divides 0 by 0 (an invalid operation) in
// SSE, 3 and 4 do the same in the x87 unit, which 32-bit libraries still compute with. Answers whether the
// unit was left with every exception masked, and then gave the masked result.
EXPORT void primitiveTrapInUnit() {
    const Call call{0};
    const int fault = call.receiver().smallInteger();
    const bool isDivision = fault % 2 == 1;
    const bool isMasked = fault <= 2 ? sseTraps(isDivision) : x87Traps(isDivision);
    call.answerBoolean(isMasked);
}

EXPORT void primitiveHang() { Sleep(INFINITE); }
