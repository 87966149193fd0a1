// Asking SecurityPlugin. An absent module or function allows everything.
//
// Its functions are looked up at every question, which costs little beside the system call that follows. With
// addresses that are kept and then forgotten, an image could unload the module while all is allowed, and be
// deaf to every switch that is turned off later. A question may start the module, and so move objects.
#pragma once

#include <cstdint>
#include <string>

#include "gorvel/module.h"

namespace gorvel {

template <class... Arguments>
int callSecurity(const char* function, Arguments... arguments) {
    auto* const address = findExport<int(Arguments...)>(function, "SecurityPlugin");
    return address != nullptr ? address(arguments...) : 1;
}

template <class... Arguments>
bool securityAllows(const char* check, Arguments... arguments) {
    return callSecurity(check, arguments...) != 0;
}

template <class... Arguments>
bool securityAllowsPath(const char* check, const std::string& path, Arguments... arguments) {
    return securityAllows(check, path.data(), static_cast<int32_t>(path.size()), arguments...);
}

// Opens for reading a file that the user or the browser chose, not the image, so that the policy has no say.
// Answers FilePlugin's record, or fails.
inline Value openGrantedFile(const std::string& name) {
    using OpenFile = Oop(const char* name, int32_t length, int writable, int secure);
    auto* const openFile = findExport<OpenFile>("fileOpenNamesizewritesecure", "FilePlugin");
    if (!require(openFile != nullptr)) return Value::nil();
    return Value{openFile(name.data(), static_cast<int32_t>(name.size()), 0, 0)};
}

// The initialiseModule and moduleUnloaded of a module that asks.
inline int startSecurityPlugin() {
    vm->findFunctionInModule(nullptr, "SecurityPlugin");
    return 1;
}
inline void nothingToForget(const char*) {}

}  // namespace gorvel
