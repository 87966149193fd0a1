// Looking up what a back end cannot start without.
#pragma once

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

}  // namespace gorvel::b3dx
