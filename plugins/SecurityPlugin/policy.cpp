#include "policy.h"

#include <windows.h>

#include <lmcons.h>

#include <array>

#include "gorvel/win32/output.h"
#include "gorvel/win32/paths.h"
#include "gorvel/win32/registry.h"
#include "sandbox.h"

namespace gorvel::security {
namespace {

using host::MaxPathLength;

struct Switch {
    const char* ability;  // as the first warning calls it
    bool isOn = true;
};

struct Policy {
    // In the order of Access.
    std::array<Switch, 3> switches{{{"access arbitrary files"}, {"write the image"}, {"use sockets"}}};
    std::string secureDirectory;
    std::string untrustedUserDirectory;
} policy;

Switch& switchFor(Access access) { return policy.switches[static_cast<size_t>(access)]; }

std::string userName() {
    char name[UNLEN + 1];
    DWORD size = sizeof name;
    return GetUserNameA(name, &size) ? name : "";
}

// The registry comes before the preferences file, and that before the standard. A setting that is too long
// for a path is passed over: cut short, it would name another directory.
std::string configuredDirectory(const char* setting, const std::string& standard) {
    if (const auto key = host::openRegistryKey(HKEY_CURRENT_USER, "SOFTWARE\\Gorvel")) {
        if (auto value = host::readRegistryText(key, setting, MaxPathLength)) {
            if (!value->text.ends_with('\\')) value->text += '\\';
            if (value->text.size() <= MaxPathLength) return value->text;
        }
    }

    std::string fallback = standard.substr(0, MaxPathLength);
    char text[MAX_PATH + 1];
    const DWORD length = GetPrivateProfileStringA("Security", setting, fallback.c_str(), text, sizeof text,
                                                  host::iniFilePath().c_str());
    return length <= MaxPathLength ? std::string{text, length} : fallback;
}

bool userAccepts(const std::string& warning) {
    return host::messageBoxFormat(MB_YESNO | MB_ICONERROR, "Gorvel Security Alert", "%s", warning.c_str()) ==
           IDYES;
}

bool userInsistsOn(const char* ability) {
    return userAccepts(
               host::formatText("WARNING: Re-enabling the ability to %s is a serious security hazard. "
                                "Do you want to continue?",
                                ability)) &&
           userAccepts(
               "WARNING: Untrusted code could WIPE OUT your entire hard disk, STEAL your credit card "
               "information and send your PERSONAL documents to the entire world. Do you really want "
               "to continue?") &&
           userAccepts(
               "WARNING: This is your last chance. If you proceed you will have to deal with the "
               "implications on your own. WE ARE REJECTING EVERY RESPONSIBILITY IF YOU CLICK ON YES. "
               "Do you want to continue?");
}

}  // namespace

void loadSecurityDirectories() {
    const std::string user = userName();
    policy.secureDirectory = configuredDirectory("SecureDirectory", host::imageDirectory() + user);
    policy.untrustedUserDirectory = configuredDirectory("UserDirectory", "C:\\My Gorvel\\" + user);
}

bool isAllowed(Access access) { return switchFor(access).isOn; }
void forbid(Access access) { switchFor(access).isOn = false; }

bool setAllowed(Access access, bool allowed) {
    Switch& chosen = switchFor(access);
    if (allowed && !chosen.isOn && !userInsistsOn(chosen.ability)) return false;
    chosen.isOn = allowed;
    return true;
}

const std::string& secureDirectory() { return policy.secureDirectory; }
const std::string& untrustedUserDirectory() { return policy.untrustedUserDirectory; }

bool allowsFile(std::string_view path) {
    return isAllowed(Access::Files) || admitsFile(policy.untrustedUserDirectory, path);
}

bool allowsDirectory(std::string_view path) {
    return isAllowed(Access::Files) || admitsDirectory(policy.untrustedUserDirectory, path);
}

}  // namespace gorvel::security
