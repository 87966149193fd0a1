// What installing a service takes on either kind of Windows.
#pragma once

#include <windows.h>

#include <string>

#include "gorvel/win32/output.h"
#include "gorvel/win32/paths.h"

namespace gorvel::host {

bool installNtService(const std::string& name);
bool installWin95Service(const std::string& name);

// Unquoted, a path with a space would start whatever program its first word names.
inline std::string registeredProgramPath() {
    const std::string path = vmFileName();
    return path.find(' ') == std::string::npos ? path : '"' + path + '"';
}

inline bool userAgrees(const std::string& serviceName, const char* question) {
    return MessageBoxA(nullptr, question, serviceName.c_str(), MB_YESNOCANCEL) == IDYES;
}

inline bool userReplaces(const std::string& serviceName) {
    return userAgrees(serviceName, "A service of this name already exists. Try to remove it?");
}

// Logs the last error unless the call has succeeded, and answers whether it has.
template <class Result>
bool succeeds(const Result& result, const char* failure) {
    if (!result) logLastSystemError(failure);
    return static_cast<bool>(result);
}

}  // namespace gorvel::host
