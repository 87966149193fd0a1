// The driver's agent inside Wine. It starts one program, the subject, and answers requests about it until its
// own input ends. The subject never outlives it.
#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <iostream>
#include <map>
#include <stdexcept>

#include "tests/support/wine/probe_protocol.h"

namespace gorvel::test {
namespace {

using std::to_string;

constexpr UINT ReplyLimitInMilliseconds = 60'000;
constexpr UINT KilledStatus = 137;

PROCESS_INFORMATION subject;

template <class Result>
Result require(Result result, const std::string& action) {
    if (!result) throw std::runtime_error{"cannot " + action + ": error " + to_string(GetLastError())};
    return result;
}

std::wstring wide(const std::string& text) {
    std::wstring result(text.size(), 0);
    result.resize(
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), result.data(), int(text.size())));
    return result;
}

HWND asWindow(const std::string& field) { return reinterpret_cast<HWND>(std::stoll(field)); }

// A window station has its own clipboard, and a desktop its own focus, pointer and connection to X.
Fields enterDesktop(const Fields& arguments) {
    const auto name = wide(arguments.at(0));
    const auto station =
        require(CreateWindowStationW(name.c_str(), 0, WINSTA_ALL_ACCESS, nullptr), "make a window station");
    USEROBJECTFLAGS flags{FALSE, FALSE, WSF_VISIBLE};
    require(SetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags), "show the window station");
    require(SetProcessWindowStation(station), "enter the window station");
    const auto desktop = CreateDesktopW(L"Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    require(desktop && SetThreadDesktop(desktop), "enter the desktop");
    return {};
}

HANDLE openStream(const std::string& path, DWORD access) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const auto file = CreateFileW(wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                  OPEN_EXISTING, 0, nullptr);
    require(file != INVALID_HANDLE_VALUE, "open " + path);
    return file;
}

// The job's only handle closes with this process. It spares the subject's children, Wine's desktop among
// them.
void tieSubjectToProbe() {
    const auto job = require(CreateJobObjectW(nullptr, nullptr), "make a job");
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
    require(SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) &&
                AssignProcessToJobObject(job, subject.hProcess),
            "put the program in a job");
}

// Arguments: program, command line, output file, error file.
Fields start(const Fields& arguments) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = openStream("NUL", GENERIC_READ);
    startup.hStdOutput = openStream(arguments.at(2), GENERIC_WRITE);
    startup.hStdError = openStream(arguments.at(3), GENERIC_WRITE);
    require(CreateProcessW(wide(arguments[0]).c_str(), wide(arguments[1]).data(), nullptr, nullptr, TRUE,
                           CREATE_SUSPENDED | DETACHED_PROCESS, nullptr, nullptr, &startup, &subject),
            "start " + arguments[0]);
    tieSubjectToProbe();
    ResumeThread(subject.hThread);
    return {to_string(subject.dwProcessId)};
}

// Answers nothing while the subject runs.
Fields status(const Fields&) {
    if (WaitForSingleObject(subject.hProcess, 0) != WAIT_OBJECT_0) return {};
    DWORD code = 0;
    require(GetExitCodeProcess(subject.hProcess, &code), "read the exit status");
    return {to_string(int(code))};
}

Fields kill(const Fields&) {
    TerminateProcess(subject.hProcess, KilledStatus);
    WaitForSingleObject(subject.hProcess, ReplyLimitInMilliseconds);
    return {};
}

std::string classOf(HWND window) {
    char name[256];
    return {name, size_t(GetClassNameA(window, name, sizeof name))};
}

// Only a message reaches the text of another process's edit control. Other windows need not be answering.
std::string textOf(HWND window) {
    std::string text(1 << 20, 0);
    DWORD_PTR length = 0;
    if (lstrcmpiA(classOf(window).c_str(), "Edit") == 0)
        SendMessageTimeoutA(window, WM_GETTEXT, text.size(), LPARAM(text.data()), SMTO_NORMAL,
                            ReplyLimitInMilliseconds, &length);
    else
        length = GetWindowTextA(window, text.data(), int(text.size()));
    return text.substr(0, length);
}

BOOL CALLBACK describeWindow(HWND window, LPARAM reply) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != subject.dwProcessId) return TRUE;

    RECT area{};
    GetClientRect(window, &area);
    POINT origin{};
    ClientToScreen(window, &origin);
    auto& fields = *reinterpret_cast<Fields*>(reply);
    fields.insert(fields.end(),
                  {to_string(intptr_t(window)), classOf(window), textOf(window),
                   to_string(GetDlgCtrlID(window)), to_string(IsWindowVisible(window)), to_string(origin.x),
                   to_string(origin.y), to_string(area.right), to_string(area.bottom)});
    return TRUE;
}

// Describes all that lies within a window or, given 0, the top-level windows.
Fields windows(const Fields& arguments) {
    Fields reply;
    if (const auto parent = asWindow(arguments.at(0)))
        EnumChildWindows(parent, describeWindow, LPARAM(&reply));
    else
        EnumWindows(describeWindow, LPARAM(&reply));
    return reply;
}

// Arguments: window, message, wParam, lParam.
Fields post(const Fields& arguments) {
    require(PostMessageA(asWindow(arguments.at(0)), std::stoul(arguments.at(1)), std::stoll(arguments.at(2)),
                         std::stoll(arguments.at(3))),
            "post the message");
    return {};
}

LRESULT sendWithinLimit(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    require(
        SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, ReplyLimitInMilliseconds, &result),
        "send the message");
    return LRESULT(result);
}

Fields send(const Fields& arguments) {
    return {to_string(sendWithinLimit(asWindow(arguments.at(0)), std::stoul(arguments.at(1)),
                                      std::stoll(arguments.at(2)), std::stoll(arguments.at(3))))};
}

Fields setText(const Fields& arguments) {
    sendWithinLimit(asWindow(arguments.at(0)), WM_SETTEXT, 0, LPARAM(arguments.at(1).c_str()));
    return {};
}

// Tells the button's parent of a click, which needs neither the focus nor the pointer.
Fields click(const Fields& arguments) {
    const auto button = asWindow(arguments.at(0));
    require(PostMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                         LPARAM(button)),
            "press the button");
    return {};
}

uint64_t microsecondsUsedBy(DWORD threadId) {
    const auto thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, threadId);
    FILETIME created{}, ended{}, kernel{}, user{};
    GetThreadTimes(thread, &created, &ended, &kernel, &user);
    CloseHandle(thread);
    const auto ticks = [](FILETIME time) { return uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime; };
    constexpr uint64_t TicksPerMicrosecond = 10;
    return (ticks(kernel) + ticks(user)) / TicksPerMicrosecond;
}

// Answers the processor time of each thread.
Fields threads(const Fields&) {
    const auto snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    require(snapshot != INVALID_HANDLE_VALUE, "list the threads");
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    Fields reply;
    for (bool more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == subject.dwProcessId)
            reply.push_back(to_string(microsecondsUsedBy(entry.th32ThreadID)));
    }
    CloseHandle(snapshot);
    return reply;
}

// Wine's GetProcessHandleCount always answers 0. Its list of every process's handles is true, but while it is
// drawn up, Wine's server now and then crashes, when many programs come and go. So each of the subject's
// handles is copied once: Wine gives out the lowest free number, and none lies far beyond the last.
Fields handles(const Fields&) {
    constexpr uintptr_t Step = 4;
    constexpr uintptr_t Beyond = 4096 * Step;
    int count = 0;
    for (uintptr_t value = Step, last = 0; value <= last + Beyond; value += Step) {
        HANDLE copy = nullptr;
        if (!DuplicateHandle(subject.hProcess, reinterpret_cast<HANDLE>(value), GetCurrentProcess(), &copy, 0,
                             FALSE, DUPLICATE_SAME_ACCESS))
            continue;
        CloseHandle(copy);
        ++count;
        last = value;
    }
    return {to_string(count)};
}

Fields memory(const Fields&) {
    PROCESS_MEMORY_COUNTERS counters{};
    require(GetProcessMemoryInfo(subject.hProcess, &counters, sizeof counters), "measure the memory");
    return {to_string(counters.WorkingSetSize)};
}

Fields answer(const Fields& request) {
    static const std::map<std::string, Fields (*)(const Fields&)> Handlers{
        {"click", click},     {"enterDesktop", enterDesktop},
        {"handles", handles}, {"kill", kill},
        {"memory", memory},   {"post", post},
        {"send", send},       {"setText", setText},
        {"start", start},     {"status", status},
        {"threads", threads}, {"windows", windows}};
    try {
        const auto handler = Handlers.at(request.at(0));
        auto reply = handler({request.begin() + 1, request.end()});
        reply.insert(reply.begin(), "");
        return reply;
    } catch (const std::exception& error) {
        return {error.what()};
    }
}

}  // namespace
}  // namespace gorvel::test

int main() {
    using namespace gorvel::test;
    // The subject inherits its own three streams and no others.
    for (const DWORD stream : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE})
        SetHandleInformation(GetStdHandle(stream), HANDLE_FLAG_INHERIT, 0);
    for (std::string line; std::getline(std::cin, line);)
        std::cout << encodeLine(answer(decodeLine(line))) << std::flush;
}
