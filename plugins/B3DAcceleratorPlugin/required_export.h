// Looking up what a back end cannot start without.
#pragma once

#include <windows.h>

#include "gorvel/module.h"
#include "log.h"

namespace gorvel::b3dx {

// Logs an export that is absent, as its name followed by the suffix.
template <class T>
bool findRequiredExport(T*& address, const char* name, const char* module, const char* suffix = "()") {
    address = findExport<T>(name, module);
    if (address == nullptr) logAt(Level::Errors, "ERROR: Failed to look up %s%s\n", name, suffix);
    return address != nullptr;
}

// The host's variable that holds its main window, which may change while we run.
inline bool findMainWindow(HWND*& window) { return findRequiredExport(window, "stWindow", "", ""); }

}  // namespace gorvel::b3dx
