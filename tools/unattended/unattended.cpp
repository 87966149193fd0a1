// unattended <program> [arguments]: runs a program where nobody can see its windows.
//
// A dialog would wait there for ever, so its text goes to the standard error and it gets the most cautious
// answer that it offers. The status is the program's.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shlwapi.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

constexpr DWORD MillisecondsBetweenLooks = 200;
constexpr int MessageTextId = 0xFFFF;
constexpr auto DialogClass = 0x8002;

struct Watch {
    DWORD processId = 0;
    HWND lastAnswered = nullptr;
    // To cancel the file chooser ends a program with status 0, though it has done nothing.
    bool wasDeniedFile = false;
};

std::string textOf(HWND window) {
    std::array<char, 4096> text{};
    GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
    return text.data();
}

void answer(HWND dialog, Watch& watch) {
    if (HWND message = GetDlgItem(dialog, MessageTextId);
        message && !FindWindowExA(dialog, nullptr, "ComboBox", nullptr)) {
        std::fprintf(stderr, "%s\n%s\n", textOf(dialog).c_str(), textOf(message).c_str());
    } else {
        std::fprintf(stderr, "Nobody is there to answer \"%s\"\n", textOf(dialog).c_str());
        watch.wasDeniedFile = true;
    }
    std::fflush(stderr);
    for (const int button : {IDCANCEL, IDNO, IDABORT, IDOK}) {
        if (!IsWindowVisible(GetDlgItem(dialog, button))) continue;
        PostMessageA(dialog, WM_COMMAND, button, 0);
        break;
    }
    watch.lastAnswered = dialog;
}

BOOL CALLBACK lookAt(HWND window, LPARAM context) {
    auto& watch = *reinterpret_cast<Watch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    const bool isDialog = GetClassWord(window, GCW_ATOM) == DialogClass && IsWindowVisible(window);
    if (owner == watch.processId && isDialog && window != watch.lastAnswered) answer(window, watch);
    return TRUE;
}

// The job's only handle closes with this process.
void endWithUs(HANDLE process) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    AssignProcessToJobObject(job, process);
}

}  // namespace

int main() {
    _setmode(_fileno(stderr), _O_BINARY);
    std::wstring commandLine = PathGetArgsW(GetCommandLineW());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION program{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &program)) {
        std::fprintf(stderr, "unattended: cannot start %ls\n", commandLine.c_str());
        return 1;
    }
    endWithUs(program.hProcess);

    Watch watch{.processId = program.dwProcessId};
    while (WaitForSingleObject(program.hProcess, MillisecondsBetweenLooks) == WAIT_TIMEOUT)
        EnumWindows(lookAt, reinterpret_cast<LPARAM>(&watch));
    DWORD status = 1;
    GetExitCodeProcess(program.hProcess, &status);
    return status == 0 && watch.wasDeniedFile ? 1 : static_cast<int>(status);
}
