// Serial ports through the communication devices of Windows.
#include <windows.h>

#include <array>
#include <string>

#include "gorvel/win32/output.h"
#include "gorvel/win32/resource.h"
#include "serial_port.h"
#include "system_calls.h"

namespace gorvel::serial {
namespace {

constexpr int32_t PortCount = 16;
constexpr DWORD QueueSize = 4096;

std::array<host::FileHandle, PortCount> ports;

host::FileHandle* entryOf(int32_t port) {
    return port >= 1 && port <= PortCount ? &ports[port - 1] : nullptr;
}

// Only COM1 to COM9 are known by their bare names.
std::string deviceName(int32_t port) {
    constexpr int32_t LastBareName = 9;
    return (port <= LastBareName ? "COM" : R"(\\.\COM)") + std::to_string(port);
}

void discardQueues(HANDLE device) {
    PurgeComm(device, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
}

bool applySettings(const LineSettings& settings, DCB& line) {
    switch (settings.stopBits) {
    case StopBits::OneAndAHalf: line.StopBits = ONE5STOPBITS; break;
    case StopBits::One: line.StopBits = ONESTOPBIT; break;
    case StopBits::Two: line.StopBits = TWOSTOPBITS; break;
    default: return false;
    }
    switch (settings.parity) {
    case Parity::None: line.Parity = NOPARITY; break;
    case Parity::Odd: line.Parity = ODDPARITY; break;
    case Parity::Even: line.Parity = EVENPARITY; break;
    default: return false;
    }
    line.BaudRate = static_cast<DWORD>(settings.baudRate);
    line.ByteSize = static_cast<BYTE>(settings.dataBits);
    line.XonChar = static_cast<char>(settings.xonCharacter);
    line.XoffChar = static_cast<char>(settings.xoffCharacter);
    line.fInX = settings.inputFlow == FlowControl::XonXoff;
    line.fDtrControl = settings.inputFlow == FlowControl::Hardware ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    line.fOutX = settings.outputFlow == FlowControl::XonXoff;
    line.fOutxCtsFlow = settings.outputFlow == FlowControl::Hardware;
    return true;
}

bool configure(HANDLE device, const LineSettings& settings) {
    discardQueues(device);
    SetupComm(device, QueueSize, QueueSize);
    // Reads answer at once, and writes have no limit.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    SetCommTimeouts(device, &timeouts);

    DCB line{};
    line.DCBlength = sizeof line;
    GetCommState(device, &line);
    if (!applySettings(settings, line)) return false;
    if (systemCalls.setCommState(device, &line)) return true;
    host::logLastSystemError("Comm configuration failed");
    return false;
}

// `move` is ReadFile or WriteFile.
std::optional<size_t> transfer(int32_t port, auto bytes, auto move, const char* complaint) {
    const host::FileHandle* const entry = entryOf(port);
    if (!entry || !*entry) return std::nullopt;
    DWORD count = 0;
    if (move(entry->get(), bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr)) return count;
    host::logLastSystemError(complaint);
    return std::nullopt;
}

}  // namespace

bool serialPortOpen(int32_t port, const LineSettings& settings) {
    host::FileHandle* const entry = entryOf(port);
    if (!entry || *entry) return false;
    host::FileHandle device{systemCalls.openDevice(deviceName(port).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                                   nullptr, OPEN_EXISTING, 0, nullptr)};
    if (!device) {
        host::logLastSystemError("OpenComm failed");
        return false;
    }
    if (!configure(device.get(), settings)) return false;
    *entry = std::move(device);
    return true;
}

bool serialPortClose(int32_t port) {
    host::FileHandle* const entry = entryOf(port);
    if (entry && *entry) {
        discardQueues(entry->get());
        if (!CloseHandle(entry->release())) host::logLastSystemError("CloseHandle failed");
    }
    return entry != nullptr;
}

void serialPortsCloseAll() {
    for (int32_t port = 1; port <= PortCount; ++port) serialPortClose(port);
}

std::optional<size_t> serialPortRead(int32_t port, std::span<uint8_t> bytes) {
    return transfer(port, bytes, ReadFile, "ReadComm failed");
}

std::optional<size_t> serialPortWrite(int32_t port, std::span<const uint8_t> bytes) {
    return transfer(port, bytes, WriteFile, "WriteComm failed");
}

}  // namespace gorvel::serial
