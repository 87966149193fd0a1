// Reading and writing the registry. A call that fails leaves its reason as the thread's last error.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "gorvel/win32/resource.h"

namespace gorvel::host {

using RegistryKey = UniqueResource<HKEY, RegCloseKey>;

RegistryKey openRegistryKey(HKEY root, const std::string& path, REGSAM access = KEY_READ);
// Opens the key for reading and writing, whether or not it existed.
RegistryKey createRegistryKey(HKEY root, const std::string& path);

struct RegistryText {
    DWORD type;  // REG_SZ or REG_EXPAND_SZ; neither is expanded
    std::string text;
};

// Fails for a value of another type, and for a text of more than `maxLength` characters.
std::optional<RegistryText> readRegistryText(const RegistryKey& key, const char* name, size_t maxLength);
std::optional<uint32_t> readRegistryNumber(const RegistryKey& key, const char* name);

bool writeRegistryText(const RegistryKey& key, const char* name, const RegistryText& value);
bool writeRegistryNumber(const RegistryKey& key, const char* name, uint32_t value);

}  // namespace gorvel::host
