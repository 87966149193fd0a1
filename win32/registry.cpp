#include "gorvel/win32/registry.h"

namespace gorvel::host {
namespace {

// The registry's calls answer their error code, and leave the thread's alone.
bool succeeded(LSTATUS status) {
    SetLastError(static_cast<DWORD>(status));
    return status == ERROR_SUCCESS;
}

bool readValue(const RegistryKey& key, const char* name, DWORD& type, void* data, DWORD& size) {
    return succeeded(RegQueryValueExA(key.get(), name, nullptr, &type, static_cast<BYTE*>(data), &size));
}

bool writeValue(const RegistryKey& key, const char* name, DWORD type, const void* data, size_t size) {
    return succeeded(
        RegSetValueExA(key.get(), name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size)));
}

std::nullopt_t refuse(DWORD error) {
    SetLastError(error);
    return std::nullopt;
}

}  // namespace

RegistryKey openRegistryKey(HKEY root, const std::string& path, REGSAM access) {
    HKEY key = nullptr;
    return RegistryKey{succeeded(RegOpenKeyExA(root, path.c_str(), 0, access, &key)) ? key : nullptr};
}

RegistryKey createRegistryKey(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    const LSTATUS status = RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
    return RegistryKey{succeeded(status) ? key : nullptr};
}

std::optional<RegistryText> readRegistryText(const RegistryKey& key, const char* name, size_t maxLength) {
    RegistryText value{REG_NONE, std::string(maxLength + 1, '\0')};
    auto size = static_cast<DWORD>(value.text.size());
    if (!readValue(key, name, value.type, value.text.data(), size)) return std::nullopt;
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) return refuse(ERROR_DATATYPE_MISMATCH);

    // Nothing obliges a stored text to have a terminator.
    const size_t length = value.text.find('\0');
    if (length == std::string::npos) return refuse(ERROR_MORE_DATA);
    value.text.resize(length);
    return value;
}

std::optional<uint32_t> readRegistryNumber(const RegistryKey& key, const char* name) {
    uint32_t value = 0;
    DWORD type = REG_NONE;
    DWORD size = sizeof value;
    if (!readValue(key, name, type, &value, size)) return std::nullopt;
    if (type != REG_DWORD) return refuse(ERROR_DATATYPE_MISMATCH);
    return value;
}

bool writeRegistryText(const RegistryKey& key, const char* name, const RegistryText& value) {
    return writeValue(key, name, value.type, value.text.c_str(), value.text.size() + 1);
}

bool writeRegistryNumber(const RegistryKey& key, const char* name, uint32_t value) {
    return writeValue(key, name, REG_DWORD, &value, sizeof value);
}

}  // namespace gorvel::host
