// Windows 95 has no service manager: a service is a command line that the system runs before anyone logs on.
#include "core/host.h"
#include "gorvel/win32/registry.h"
#include "win32/command_line.h"
#include "win32/service.h"
#include "win32/service_install.h"
#include "win32/system_calls.h"

namespace gorvel::host {
namespace {

constexpr char RunKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char RunServicesKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServices";
constexpr size_t MaxCommandLength = 1023;

std::string buildServiceCommandLine() {
    std::string line = registeredProgramPath() + " -service95 -headless ";
    if (options.memoryMegabytes != 0) line += "-memory: " + std::to_string(options.memoryMegabytes) + " ";
    if (!options.logFilePath.empty()) line += "-log: \"" + options.logFilePath + "\" ";
    return line + '"' + imageName() + '"';
}

bool hasValue(const RegistryKey& key, const char* name) {
    const LSTATUS status = RegQueryValueExA(key.get(), name, nullptr, nullptr, nullptr, nullptr);
    SetLastError(static_cast<DWORD>(status));
    succeeds(status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND, "RegQueryValueEx failed");
    return status == ERROR_SUCCESS;
}

bool writeCommand(const RegistryKey& key, const char* name, const std::string& command) {
    return succeeds(writeRegistryText(key, name, {REG_SZ, command}), "RegSetValueEx failed");
}

bool registerBroadcast() {
    constexpr char Name[] = "GorvelBroadcastNotification";
    const RegistryKey key = openRegistryKey(HKEY_LOCAL_MACHINE, RunKey, KEY_READ | KEY_WRITE);
    if (!succeeds(key, "RegOpenKey failed")) return false;
    hasValue(key, Name);  // an earlier value is replaced; only one that cannot be read is worth a word
    return writeCommand(key, Name, registeredProgramPath() + " -broadcast95");
}

bool registerService(const std::string& name) {
    const std::string command = buildServiceCommandLine();
    if (!systemPath(name) || command.size() > MaxCommandLength || !registerBroadcast()) return false;
    const RegistryKey key = createRegistryKey(HKEY_LOCAL_MACHINE, RunServicesKey);
    if (!succeeds(key, "RegCreateKey failed")) return false;
    if (hasValue(key, name.c_str()) && !userReplaces(name)) return false;
    return writeCommand(key, name.c_str(), command);
}

bool startWin95Service(const std::string& name) {
    const RegistryKey key = openRegistryKey(HKEY_LOCAL_MACHINE, RunServicesKey);
    if (!succeeds(key, "RegOpenKey failed")) return false;
    auto command = readRegistryText(key, name.c_str(), MaxCommandLength);
    if (!succeeds(command, "RegQueryValueEx failed")) return false;

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    const bool hasStarted = CreateProcessA(nullptr, command->text.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                           nullptr, &startup, &started);
    const Handle process{started.hProcess};
    const Handle thread{started.hThread};
    return succeeds(hasStarted, "CreateProcess failed");
}

}  // namespace

bool installWin95Service(const std::string& name) {
    if (!registerService(name)) {
        ioPrint("The service was NOT installed.");
        return false;
    }
    const char* const question =
        "Service installation successful.\nDo you wish to start the service right now?";
    if (userAgrees(name, question) && !startWin95Service(name))
        ioPrint("The service was NOT started.\nYou have to restart your system first.");
    return true;
}

void registerServiceProcess() {
    constexpr DWORD SimpleService = 1;
    const Library kernel{LoadLibraryA("kernel32.dll")};
    if (!succeeds(kernel, "Unable to load kernel32.dll")) return;
    void* const address =
        reinterpret_cast<void*>(systemCalls.getProcAddress(kernel.get(), "RegisterServiceProcess"));
    if (!succeeds(address, "Unable to find RegisterServiceProcess")) return;
    const auto registerProcess = reinterpret_cast<DWORD(WINAPI*)(DWORD, DWORD)>(address);
    succeeds(registerProcess(GetCurrentProcessId(), SimpleService), "RegisterServiceProcess failed");
}

void broadcastToServices() {
    PostMessageA(HWND_BROADCAST, RegisterWindowMessageA("GORVEL_SERVICE_BROADCAST_MESSAGE"), 0, 0);
}

}  // namespace gorvel::host
