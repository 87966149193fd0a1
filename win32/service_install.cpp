// Installing the program as an NT service.
#include "win32/service_install.h"

#include "core/host.h"
#include "gorvel/win32/registry.h"
#include "win32/command_line.h"
#include "win32/service.h"

namespace gorvel::host {
namespace {

using ServiceHandle = UniqueResource<SC_HANDLE, CloseServiceHandle>;

ServiceHandle openManager() {
    ServiceHandle manager{OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)};
    succeeds(manager, "OpenSCManager failed");
    return manager;
}

// Opens the service and makes one call on it.
template <class Call>
bool withService(const std::string& name, const char* failure, Call call) {
    const ServiceHandle manager = openManager();
    if (!manager) return false;
    const ServiceHandle service{OpenServiceA(manager.get(), name.c_str(), SERVICE_ALL_ACCESS)};
    return succeeds(service, "OpenService failed") && succeeds(call(service.get()), failure);
}

bool createNamedService(const std::string& name, const std::string& program) {
    const ServiceHandle manager = openManager();
    if (!manager) return false;
    for (;;) {
        const ServiceHandle service{
            CreateServiceA(manager.get(), name.c_str(), name.c_str(), SERVICE_ALL_ACCESS,
                           SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                           program.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr)};
        if (service) return true;
        const DWORD error = GetLastError();
        if (error != ERROR_SERVICE_EXISTS || !userReplaces(name)) {
            SetLastError(error);
            logLastSystemError("CreateService failed");
            return false;
        }
        if (!withService(name, "DeleteService failed", DeleteService)) return false;
    }
}

bool writeStartupValues(const std::string& name) {
    const RegistryKey key = createRegistryKey(HKEY_LOCAL_MACHINE, serviceStartupKey(name));
    return succeeds(key, "RegCreateKey failed") &&
           succeeds(writeRegistryText(key, "Image", {REG_EXPAND_SZ, imageName()}) &&
                        writeRegistryText(key, "Log", {REG_EXPAND_SZ, options.logFilePath}) &&
                        writeRegistryNumber(key, "Memory", options.memoryMegabytes),
                    "RegSetValueEX failed");
}

bool startWithSystem(const std::string& name) {
    return withService(name, "ChangeServiceConfig() failed", [](SC_HANDLE service) {
        return ChangeServiceConfigA(service, SERVICE_NO_CHANGE, SERVICE_AUTO_START, SERVICE_ERROR_IGNORE,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    });
}

bool startNamedService(const std::string& name) {
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    const bool hasStarted = withService(name, "StartService failed",
                                        [](SC_HANDLE service) { return StartServiceA(service, 0, nullptr); });
    SetCursor(previous);
    return hasStarted;
}

}  // namespace

bool installNtService(const std::string& name) {
    // A service whose paths are too long to be read back would never start.
    const bool fits = systemPath(name) && systemPath(imageName()) && systemPath(options.logFilePath);
    if (!fits || !createNamedService(name, registeredProgramPath())) {
        ioPrint("The service has NOT been installed.");
        return false;
    }
    if (!writeStartupValues(name)) return false;

    const char* const question =
        "Service installation successful. Do you wish to start the service automatically on system startup?";
    if (userAgrees(name, question) && !startWithSystem(name))
        ioPrint(
            "The service was NOT configured.\nPlease go to control panel and configure the service "
            "manually.\n");
    if (userAgrees(name, "Do you wish to start the service right now?") && !startNamedService(name))
        ioPrint(
            "The service was NOT started.\nPlease go to the control panel and start the service manually.\n");
    return true;
}

bool installService(const std::string& name) {
    return isWindows95 ? installWin95Service(name) : installNtService(name);
}

}  // namespace gorvel::host
