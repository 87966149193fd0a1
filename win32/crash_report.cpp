/*
 * Decides what becomes of an exception that nothing else has handled. The installed filter masks
 * floating-point exceptions in the thread's saved context and lets the thread go on. Any other
 * exception is first offered to the filter that was there before, and is reported only if that one
 * does not resume the thread. The report goes to a box, unless the VM is headless, and then to a
 * file, with the stack dump last because it is the step most likely to fail.
 */
#include "win32/crash_report.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "core/image/image_file.h"
#include "core/interpreter/interpreter.h"
#include "core/interpreter/registers.h"
#include "core/interpreter/stack_printer.h"
#include "gorvel/win32/output.h"
#include "gorvel/win32/paths.h"
#include "gorvel/win32/resource.h"
#include "win32/command_line.h"
#include "win32/ending.h"
#include "win32/log.h"

namespace gorvel::host {
namespace {

constexpr char ReportFileName[] = "crash.dmp";

// Null if no filter was there before ours, and again once a report has begun, since
// writeCrashReport gives the old filter back to the system.
LPTOP_LEVEL_EXCEPTION_FILTER previousExceptionFilter = nullptr;

// The ordinary codes are consecutive, 0xC000008D to 0xC0000093, so two comparisons cover them.
// Integer division by zero is 0xC0000094, just past the end, and is not masked.
bool isFloatingPointException(DWORD code) {
    // 32-bit Windows has two codes of its own for the exceptions of SSE.
    return (code >= EXCEPTION_FLT_DENORMAL_OPERAND && code <= EXCEPTION_FLT_UNDERFLOW) ||
           code == STATUS_FLOAT_MULTIPLE_FAULTS || code == STATUS_FLOAT_MULTIPLE_TRAPS;
}

// The thread resumes with the registers of its context, so that is where the exceptions must be masked.
void maskFloatingPointExceptions(CONTEXT& context) {
    constexpr WORD X87Masks = 0x003F;
    constexpr WORD X87Pending = 0x80FF;
    constexpr DWORD SseMasks = 0x1F80;
    constexpr DWORD SsePending = 0x003F;
    // Flags of exceptions already raised are cleared along with the masking, so that the resumed
    // code starts with nothing pending.
    const auto mask = [](auto& state) {
        state.ControlWord |= X87Masks;
        state.StatusWord &= ~X87Pending;
        state.MxCsr = (state.MxCsr | SseMasks) & ~SsePending;
    };
#ifdef _WIN64
    mask(context.FltSave);
    // The 64-bit context holds MXCSR twice, and both copies must agree.
    context.MxCsr = context.FltSave.MxCsr;
#else
    // The 32-bit context holds the x87 state twice: in FloatSave and in ExtendedRegisters. The
    // latter is a plain byte array, so it is copied out and back to be changed by field.
    XSAVE_FORMAT state;
    std::memcpy(&state, context.ExtendedRegisters, sizeof context.ExtendedRegisters);
    mask(state);
    std::memcpy(context.ExtendedRegisters, &state, sizeof context.ExtendedRegisters);
    context.FloatSave.ControlWord |= X87Masks;
    context.FloatSave.StatusWord &= ~X87Pending;
#endif
}

// With as many digits as an address has.
std::string hex(uintptr_t value) {
    // 0x401000 becomes 00401000 in a 32-bit build and 0000000000401000 in a 64-bit one.
    return formatText("%0*llX", static_cast<int>(2 * sizeof value), static_cast<unsigned long long>(value));
}

std::string addressOf(const EXCEPTION_RECORD& exception) {
    return hex(reinterpret_cast<uintptr_t>(exception.ExceptionAddress));
}

struct Register {
    const char* name;
    uintptr_t value;
};

void writeRow(FILE* report, std::initializer_list<Register> row) {
    for (const Register& each : row) {
        // The last entry is known by its address, so the loop must go by reference: a copy would
        // never match, and the row would not end its line.
        const char separator = &each == row.end() - 1 ? '\n' : '\t';
        std::fprintf(report, "%s:%s%c", each.name, hex(each.value).c_str(), separator);
    }
}

void writeRegisters(FILE* report, const CONTEXT& cpu) {
#ifdef _WIN64
    writeRow(report, {{"RAX", cpu.Rax}, {"RBX", cpu.Rbx}, {"RCX", cpu.Rcx}, {"RDX", cpu.Rdx}});
    writeRow(report, {{"RSI", cpu.Rsi}, {"RDI", cpu.Rdi}, {"RBP", cpu.Rbp}, {"RSP", cpu.Rsp}});
    writeRow(report, {{"R8", cpu.R8}, {"R9", cpu.R9}, {"R10", cpu.R10}, {"R11", cpu.R11}});
    writeRow(report, {{"R12", cpu.R12}, {"R13", cpu.R13}, {"R14", cpu.R14}, {"R15", cpu.R15}});
    writeRow(report, {{"RIP", cpu.Rip}, {"EFL", cpu.EFlags}});
    const auto& unit = cpu.FltSave;
#else
    writeRow(report, {{"EAX", cpu.Eax}, {"EBX", cpu.Ebx}, {"ECX", cpu.Ecx}, {"EDX", cpu.Edx}});
    writeRow(report, {{"ESI", cpu.Esi}, {"EDI", cpu.Edi}, {"EBP", cpu.Ebp}, {"ESP", cpu.Esp}});
    writeRow(report, {{"EIP", cpu.Eip}, {"EFL", cpu.EFlags}});
    const auto& unit = cpu.FloatSave;
#endif
    // The 64-bit state has fields narrower than a DWORD here, while %08lX takes a full one.
    std::fprintf(report, "FP Control: %08lX\nFP Status:  %08lX\nFP Tag:     %08lX\n", DWORD{unit.ControlWord},
                 DWORD{unit.StatusWord}, DWORD{unit.TagWord});
}

void writeException(FILE* report, const EXCEPTION_RECORD& exception) {
    std::fputs("---------------------------------------------------------------------\n", report);
    std::fprintf(report, "%s\nException code: %08lX\nException addr: %s\n", dateAndTimeText().c_str(),
                 exception.ExceptionCode, addressOf(exception).c_str());
    // The address printed below is the one the instruction tried to reach, not that of the
    // instruction itself.
    if (exception.ExceptionCode != EXCEPTION_ACCESS_VIOLATION) return;
    std::fprintf(report, "Access violation (%s) at %s\n",
                 exception.ExceptionInformation[0] != 0 ? "write access" : "read access",
                 hex(exception.ExceptionInformation[1]).c_str());
}

void writeCrashReport(const EXCEPTION_POINTERS& fault) {
    // The old filter goes back first, so that a fault during the report does not enter this
    // function again.
    SetUnhandledExceptionFilter(std::exchange(previousExceptionFilter, nullptr));
    // Must be set before the box opens: paintWindow checks it, and so does not call the core for a
    // paint that arrives meanwhile.
    isEnding = true;
    const EXCEPTION_RECORD& exception = *fault.ExceptionRecord;
    const bool hasImage = core::isImageLoaded();
    const std::string position =
        formatText("Current byte code: %d\nPrimitive index: %u\n",
                   hasImage ? core::byteAtInstructionPointer() : 0, core::registers.primitiveIndex);

    if (!options.headlessFlag) {
        messageBoxFormat(MB_OK | MB_ICONERROR, "Gorvel fatal error",
                         "Sorry but the VM has crashed.\n\nException code: %08lX\nException address: %s\n%s\n"
                         "This information will be stored in the file\n%s%s\nwith a complete stack dump",
                         exception.ExceptionCode, addressOf(exception).c_str(), position.c_str(),
                         vmDirectory().c_str(), ReportFileName);
    }

    // The report's name is relative, so this decides where it lands. Opening it for appending
    // keeps earlier reports.
    SetCurrentDirectoryA(vmDirectory().c_str());
    const Stream report{std::fopen(ReportFileName, "ab")};
    if (!report) return;
    writeException(report.get(), exception);
    writeRegisters(report.get(), *fault.ContextRecord);
    std::fprintf(report.get(), "\n%sStack dump follows:\n\n", position.c_str());
    std::fflush(report.get());  // walking the stack may well fault again

    // The stack printer is given no file, so standard output is turned to the report around it,
    // and turned away again before the report closes on return.
    redirectStandardOutput(report.get());
    if (hasImage) core::printActiveStack();
    redirectStandardOutput(nullptr);
    std::fputs("\n", report.get());
}

LONG WINAPI vmExceptionFilter(EXCEPTION_POINTERS* fault) {
    if (isFloatingPointException(fault->ExceptionRecord->ExceptionCode)) {
        maskFloatingPointExceptions(*fault->ContextRecord);
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    if (previousExceptionFilter && previousExceptionFilter(fault) == EXCEPTION_CONTINUE_EXECUTION)
        return EXCEPTION_CONTINUE_EXECUTION;
    writeCrashReport(*fault);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

// To be called once: a second call would store vmExceptionFilter as its own predecessor, and it
// would then call itself without end.
void installCrashHandler() { previousExceptionFilter = SetUnhandledExceptionFilter(vmExceptionFilter); }

}  // namespace gorvel::host
