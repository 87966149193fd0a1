// The life of an NT service. Three threads take part: the main thread sits in the system's dispatcher and
// handles controls, the service's main function watches, and a worker runs the image.
#include <windows.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <span>

#include "core/host.h"
#include "gorvel/win32/output.h"
#include "gorvel/win32/registry.h"
#include "gorvel/win32/threads.h"
#include "win32/command_line.h"
#include "win32/ending.h"
#include "win32/service.h"
#include "win32/signals.h"
#include "win32/startup.h"
#include "win32/startup_paths.h"

namespace gorvel::host {
namespace {

constexpr DWORD WaitHintMilliseconds = 3000;
// How long the worker gets to reach an interrupt check. A snapshot under way should have time to finish.
constexpr DWORD StopLimitMilliseconds = 15000;

struct Service {
    std::string name;
    SERVICE_STATUS_HANDLE statusHandle = nullptr;
    Event stopEvent{Event::Reset::Manual};
    std::atomic<bool> isStopRequested{false};
    std::atomic<DWORD> errorCode{NO_ERROR};

    Lock lock;  // over state and worker
    DWORD state = SERVICE_START_PENDING;
    Thread worker;
};

// Null unless this process is a service. Never destroyed: its threads end in no particular order.
Service* service = nullptr;
thread_local bool isWorker = false;

void writeEventLog(WORD type, std::span<const char*> texts) {
    using EventSource = UniqueResource<HANDLE, DeregisterEventSource>;
    if (const EventSource source{RegisterEventSourceA(nullptr, service->name.c_str())})
        ReportEventA(source.get(), type, 0, 0, nullptr, static_cast<WORD>(texts.size()), 0, texts.data(),
                     nullptr);
}

void reportServiceEvent(const char* text) { writeEventLog(EVENTLOG_INFORMATION_TYPE, {&text, 1}); }

// Records the thread's last error, and stops the service.
void reportServiceError(const char* text) {
    const DWORD code = service->errorCode = GetLastError();
    const std::string heading = formatText("%s error: %lu", service->name.c_str(), code);
    std::array texts{heading.c_str(), text};
    writeEventLog(EVENTLOG_ERROR_TYPE, texts);
    service->stopEvent.set();
}

void setServiceState(DWORD state, DWORD checkPoint = 0) {
    const std::scoped_lock guard{service->lock};
    service->state = state;
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    if (state != SERVICE_START_PENDING)
        status.dwControlsAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE;
    if (state == SERVICE_STOPPED) status.dwWin32ExitCode = service->errorCode;
    status.dwCheckPoint = checkPoint;
    if (state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING)
        status.dwWaitHint = WaitHintMilliseconds;
    if (!SetServiceStatus(service->statusHandle, &status)) reportServiceError("SetServiceStatus");
}

std::optional<std::string> readStartupPath(const RegistryKey& key, const char* name) {
    const auto value = readRegistryText(key, name, MaxPathLength);
    if (!value) return std::nullopt;
    if (value->type == REG_EXPAND_SZ) return value->text;
    SetLastError(ERROR_DATATYPE_MISMATCH);
    return std::nullopt;
}

// Answers what went wrong, or null.
const char* readStartupValues() {
    const RegistryKey key = openRegistryKey(HKEY_LOCAL_MACHINE, serviceStartupKey(service->name));
    if (!key) return "Failed to open registry for startup parameters";
    const auto image = readStartupPath(key, "Image");
    if (!image) return "Failed to read the image name from registry";
    const auto log = readStartupPath(key, "Log");
    if (!log) return "Failed to read the log file name from registry";
    const auto memory = readRegistryNumber(key, "Memory");
    if (!memory) return "Failed to read the memory amount from registry";

    setImageName(*image);
    options.logFilePath = *log;
    options.memoryMegabytes = *memory;
    return nullptr;
}

void serviceThreadMain() {
    isWorker = true;
    options.headlessFlag = options.serviceModeFlag = true;
    if (const char* failure = readStartupValues()) return reportServiceError(failure);
    startVirtualMachine("", SW_HIDE);
}

// A thread that was stopped while it held the process heap would keep every other from allocating.
void suspendWorker() {
    HeapLock(GetProcessHeap());
    SuspendThread(service->worker.get());
    // Suspension takes effect later; asking for the registers waits until it has.
    CONTEXT registers{};
    registers.ContextFlags = CONTEXT_CONTROL;
    GetThreadContext(service->worker.get(), &registers);
    HeapUnlock(GetProcessHeap());
}

void resumeWorker() { ResumeThread(service->worker.get()); }

void WINAPI serviceControlHandler(DWORD control) {
    const std::scoped_lock guard{service->lock};
    const DWORD state = service->state;
    if (state == SERVICE_STOPPED) return;
    if (control == SERVICE_CONTROL_STOP) {
        setServiceState(SERVICE_STOP_PENDING, 1);
        service->stopEvent.set();
    } else if (control == SERVICE_CONTROL_PAUSE && state == SERVICE_RUNNING) {
        suspendWorker();
        setServiceState(SERVICE_PAUSED);
    } else if (control == SERVICE_CONTROL_CONTINUE && state == SERVICE_PAUSED) {
        resumeWorker();
        setServiceState(SERVICE_RUNNING);
    } else {
        setServiceState(state);
    }
}

bool startWorker() {
    const std::scoped_lock guard{service->lock};
    service->worker = Thread{serviceThreadMain};
    if (!service->worker) {
        service->errorCode = GetLastError();
        return false;
    }
    setServiceState(SERVICE_RUNNING);
    return true;
}

// The worker is asked to stop itself. Only one that does not is killed, wherever it may be.
void stopWorker() {
    // From here on no control suspends the worker.
    DWORD checkPoint = 1;
    setServiceState(SERVICE_STOP_PENDING, ++checkPoint);
    service->isStopRequested = true;
    resumeWorker();
    wakeInterpreter();

    constexpr DWORD Step = WaitHintMilliseconds / 2;
    for (DWORD waited = 0; waited < StopLimitMilliseconds; waited += Step) {
        if (service->worker.join(Step)) return;
        setServiceState(SERVICE_STOP_PENDING, ++checkPoint);
    }
    quietExitFlag = true;
    TerminateThread(service->worker.get(), 0);
    service->worker.join(Step);  // it dies only later, and the modules must not be shut down beside it
}

void WINAPI vmServiceMain(DWORD, char** arguments) {
    service = new Service;
    service->name = arguments[0];
    if (!service->stopEvent) service->errorCode = GetLastError();
    service->statusHandle = RegisterServiceCtrlHandlerA(service->name.c_str(), serviceControlHandler);
    if (!service->statusHandle) return;
    setServiceState(SERVICE_START_PENDING, 1);
    if (!service->stopEvent) return setServiceState(SERVICE_STOPPED);
    setServiceState(SERVICE_START_PENDING, 2);

    if (startWorker()) {
        reportServiceEvent("The service was started");
        const std::array ends{service->stopEvent.get(), service->worker.get()};
        WaitForMultipleObjects(ends.size(), ends.data(), FALSE, INFINITE);
        stopWorker();
        reportServiceEvent("The service was stopped");
    }
    setServiceState(SERVICE_STOPPED);
}

}  // namespace

bool runServiceDispatcher() {
    char name[] = "GorvelService";
    const SERVICE_TABLE_ENTRYA services[] = {{name, vmServiceMain}, {}};
    return StartServiceCtrlDispatcherA(services);
}

std::string runningServiceName() { return service ? service->name : ""; }

void obeyServiceStop() {
    if (service && service->isStopRequested && isWorker && !isEnding) ioExit(EXIT_SUCCESS);
}

void endServiceWorker(int status) {
    if (!isWorker) return;
    if (status != EXIT_SUCCESS) service->errorCode = ERROR_EXCEPTION_IN_SERVICE;
    ExitThread(static_cast<DWORD>(status));
}

}  // namespace gorvel::host
