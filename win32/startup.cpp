#include "win32/startup.h"

#include <windows.h>

#include <fcntl.h>
#include <ole2.h>

#include <cstdlib>
#include <ctime>

#include "core/image/image_file.h"
#include "core/interpreter/interpreter.h"
#include "gorvel/win32/output.h"
#include "gorvel/win32/system_modules.h"
#include "gorvel/win32/window.h"
#include "win32/browser.h"
#include "win32/command_line.h"
#include "win32/crash_report.h"
#include "win32/ending.h"
#include "win32/image_search.h"
#include "win32/log.h"
#include "win32/main_window.h"
#include "win32/notify_icon.h"
#include "win32/preferences.h"
#include "win32/printing.h"
#include "win32/service.h"
#include "win32/signals.h"
#include "win32/startup_paths.h"
#include "win32/system_calls.h"

namespace gorvel::host {
namespace {

// The heap starts this much larger than the image.
constexpr uint64_t InitialHeapHeadroom = 4 << 20;

[[noreturn]] void exitWithUsage() {
    fatalMessageBox(
        "Usage: gorvel [vmOptions] imageFile [imageOptions]\n\n"
        "vmOptions:\n"
        "\t-service: ServiceName \t(install Gorvel as NT service)\n"
        "\t-headless \t\t(force Gorvel to run headless)\n"
        "\t-log: LogFile \t\t(use LogFile for VM messages)\n"
        "\t-memory: megaByte \t(set memory to megaByte MB)");
}

[[noreturn]] void exitWithoutImage() {
    fatalMessageBox(
        "Could not open the Gorvel image file '%s'\n\n"
        "There are several ways to open a Gorvel image file. You can:\n"
        "  1. Double-click on the desired image file.\n"
        "  2. Drop the image file onto the Gorvel application.\n"
        "Aborting...\n",
        imageName().c_str());
}

// An image from the preferences or the registry comes before the command line's, and that before a search.
// Answers whether start-up is to go on.
bool chooseImage() {
    std::vector<std::string>& arguments = options.imageArguments;
    if (!imageName().empty())
        arguments.insert(arguments.begin(), imageName());
    else if (looksLikeImageFile(arguments.front()))
        setImageName(arguments.front());
    if (options.serviceModeFlag || !imageName().empty()) return true;

    auto found = singleImageInCurrentDir();
    if (!found) found = askForImageFile();
    if (found) setImageName(*found);
    return found.has_value();
}

void logServiceStart(std::string_view commandLine) {
    appendToLog("\n\n" + dateAndTimeText() + (isWindows95 ? "The service" : runningServiceName()) +
                " started with the following command line\n" + std::string{commandLine} + "\n");
}

void loadImage() {
    const std::string name = imageName();
    const uint64_t dataSize = imageDataSizeOfFile(name);
    if (dataSize == 0) exitWithoutImage();

    installCrashHandler();
    SetCurrentDirectoryA(imageDirectory().c_str());
    const ImageFileHandle file = imageFileOpen(name.c_str(), "rb");
    if (file == ImageFileHandle::None) exitWithoutImage();
    core::loadImageFile(file, dataSize + InitialHeapHeadroom, 0);
    imageFileClose(file);
}

void appearOnDesktop(int showCommand) {
    setInitialWindowSize();
    if (!options.headlessFlag) {
        ShowWindow(stWindow, showCommand);
        SetFocus(stWindow);
    } else if (!isNtService()) {
        addNotifyIcon();
    }
    ioFullScreenSwitch(core::imageSettings.fullScreenFlag);
}

}  // namespace

void runProgram(std::string_view commandLine, int showCommand) {
    constexpr DWORD Windows95VersionBit = 0x80000000;
    isWindows95 = (systemCalls.getVersion() & Windows95VersionBit) != 0;
    _fmode = _O_BINARY;
    registerBrowserMessages();

    const bool wasService = !isWindows95 && commandLine.empty() && runServiceDispatcher();
    if (!wasService) startVirtualMachine(commandLine, showCommand);
    platformShutdown();
}

void startVirtualMachine(std::string_view commandLine, int showCommand) {
    readIniPreferences();
    if (!parseCommandLine(GetCommandLineA(), options)) exitWithUsage();
    if (!chooseImage()) return;
    if (isWindows95 && options.broadcast95Flag) return broadcastToServices();

    _tzset();
    OleInitialize(nullptr);
    if (options.serviceModeFlag) logServiceStart(commandLine);
    resolveStartupPaths();
    registerExitHandler();
    if (!options.serviceName.empty())
        ioExit(installService(options.serviceName) ? EXIT_SUCCESS : FailureStatus);

    if (!isNtService()) createMainWindow();
    setupDefaultPrinter();
    if (isWindows95 && options.serviceModeFlag) registerServiceProcess();
    startTickTimer();

    loadImage();
    appearOnDesktop(showCommand);
    security::loadSecurityDirectories();
    core::runBytecodes();
}

}  // namespace gorvel::host
