// Another program on the same machine: it uses the clipboard, manages services and printers, and looks into
// the registry. The first argument names the command. It ends with 0, or with the error of the call that
// failed.
#include <windows.h>

#include <shellapi.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "gorvel/win32/resource.h"

namespace gorvel::test {
namespace {

using Arguments = char**;
using ServiceHandle = host::UniqueResource<SC_HANDLE, CloseServiceHandle>;

// Prints the text that it finds as decimal codes, and leaves its own.
bool exchangeClipboard(Arguments) {
    if (!OpenClipboard(nullptr)) return false;
    if (const host::LockedMemory<const unsigned char> found{GetClipboardData(CF_TEXT)})
        for (const unsigned char* code = found.get(); *code != 0; ++code) std::printf("%d ", *code);

    constexpr char Text[] = "one\r\ncaf\xE9\nthree\r\n";
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof Text);
    std::memcpy(host::LockedMemory<char>{block}.get(), Text, sizeof Text);
    return EmptyClipboard() && SetClipboardData(CF_TEXT, block) && CloseClipboard();
}

ServiceHandle openService(const char* name) {
    const ServiceHandle manager{OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)};
    return ServiceHandle{OpenServiceA(manager.get(), name, SERVICE_ALL_ACCESS)};
}

bool startService(Arguments name) { return StartServiceA(openService(*name).get(), 0, nullptr); }
bool deleteService(Arguments name) { return DeleteService(openService(*name).get()); }

// Arguments: name, control code.
bool controlService(Arguments arguments) {
    SERVICE_STATUS status{};
    return ControlService(openService(arguments[0]).get(), std::stoul(arguments[1]), &status);
}

bool printServiceState(Arguments name) {
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(openService(*name).get(), &status)) return false;
    std::printf("%lu %lu", status.dwCurrentState, status.dwWin32ExitCode);
    return true;
}

// Arguments: key of the local machine, value name.
bool printValue(Arguments arguments) {
    char data[2048] = "";
    DWORD size = sizeof data;
    DWORD type = 0;
    SetLastError(RegGetValueA(HKEY_LOCAL_MACHINE, arguments[0], arguments[1], RRF_RT_ANY | RRF_NOEXPAND,
                              &type, data, &size));
    if (GetLastError() != NO_ERROR) return false;
    DWORD number = 0;
    std::memcpy(&number, data, sizeof number);
    std::printf("%lu:%s", type, type == REG_DWORD ? std::to_string(number).c_str() : data);
    return true;
}

// Arguments: key, value name, plain text.
bool setValue(Arguments arguments) {
    SetLastError(RegSetKeyValueA(HKEY_LOCAL_MACHINE, arguments[0], arguments[1], REG_SZ, arguments[2],
                                 DWORD(std::strlen(arguments[2]) + 1)));
    return GetLastError() == NO_ERROR;
}

bool deleteValue(Arguments arguments) {
    SetLastError(RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, arguments[0], arguments[1]));
    return GetLastError() == NO_ERROR;
}

// Argument: the name of a registered message. Returns when that reaches a top-level window.
bool awaitBroadcast(Arguments name) {
    const host::Window window{
        CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr)};
    const UINT awaited = RegisterWindowMessageA(*name);
    std::puts("listening");
    std::fflush(stdout);
    MSG message;
    return GetMessageA(&message, window.get(), awaited, awaited) > 0;
}

// Arguments: thread's window, the name of a registered message.
bool postToThread(Arguments arguments) {
    const DWORD thread = GetWindowThreadProcessId(HWND(std::stoll(arguments[0])), nullptr);
    return PostThreadMessageA(thread, RegisterWindowMessageA(arguments[1]), 0, 0);
}

// Arguments: program file, function name.
bool findExport(Arguments arguments) { return GetProcAddress(LoadLibraryA(arguments[0]), arguments[1]); }

// Arguments: program file, resource number. Prints the colours in a corner, and in the upper and lower right.
bool sampleIcon(Arguments arguments) {
    const HICON icon = LoadIconA(LoadLibraryA(arguments[0]), MAKEINTRESOURCEA(std::stoi(arguments[1])));
    const host::GdiObject<HBITMAP> bitmap{CreateBitmap(32, 32, 1, 32, nullptr)};
    const host::DeviceContext context{CreateCompatibleDC(nullptr)};
    SelectObject(context.get(), bitmap.get());
    if (!DrawIconEx(context.get(), 0, 0, icon, 32, 32, 0, HBRUSH(GetStockObject(WHITE_BRUSH)), DI_NORMAL))
        return false;
    for (const POINT at : {POINT{0, 0}, {23, 10}, {23, 21}}) {
        const COLORREF color = GetPixel(context.get(), at.x, at.y);
        std::printf("%02X%02X%02X ", GetRValue(color), GetGValue(color), GetBValue(color));
    }
    return true;
}

// Arguments: window, icon id. Fails unless the shell holds that icon.
bool modifyIcon(Arguments arguments) {
    NOTIFYICONDATAA icon{};
    icon.cbSize = NOTIFYICONDATAA_V1_SIZE;
    icon.hWnd = HWND(std::stoll(arguments[0]));
    icon.uID = std::stoul(arguments[1]);
    return Shell_NotifyIconA(NIM_MODIFY, &icon);
}

char printerName[] = "Gorvel test printer";

bool removePrinter(Arguments) {
    host::UniqueResource<HANDLE, ClosePrinter> printer;
    if (OpenPrinterA(printerName, printer.put(), nullptr)) DeletePrinter(printer.get());
    WriteProfileStringA("windows", "device", nullptr);
    return true;
}

// Arguments: description file, the file that jobs go to. Makes a PostScript printer the default one.
bool addPrinter(Arguments arguments) {
    char driverFile[] = "wineps.drv";
    char processor[] = "WinPrint";
    char dataType[] = "RAW";
    DRIVER_INFO_2A driver{3, printerName, nullptr, driverFile, arguments[0], driverFile};
    if (!AddPrinterDriverExA(nullptr, 2, reinterpret_cast<BYTE*>(&driver),
                             APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY))
        return false;
    PRINTER_INFO_2A printer{};
    printer.pPrinterName = printer.pDriverName = printerName;
    printer.pPortName = arguments[1];
    printer.pPrintProcessor = processor;
    printer.pDatatype = dataType;
    const HANDLE added = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&printer));
    return added && ClosePrinter(added) && SetDefaultPrinterA(printerName);
}

}  // namespace
}  // namespace gorvel::test

int main(int, char** arguments) {
    using namespace gorvel::test;
    const std::map<std::string, bool (*)(Arguments)> commands{
        {"addPrinter", addPrinter},
        {"awaitBroadcast", awaitBroadcast},
        {"controlService", controlService},
        {"deleteService", deleteService},
        {"deleteValue", deleteValue},
        {"exchangeClipboard", exchangeClipboard},
        {"postToThread", postToThread},
        {"printServiceState", printServiceState},
        {"printValue", printValue},
        {"removePrinter", removePrinter},
        {"setValue", setValue},
        {"startService", startService},
        {"findExport", findExport},
        {"modifyIcon", modifyIcon},
        {"sampleIcon", sampleIcon},
    };
    return commands.at(arguments[1])(arguments + 2) ? 0 : int(std::max<DWORD>(GetLastError(), 1));
}
