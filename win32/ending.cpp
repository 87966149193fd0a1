#include "win32/ending.h"

#include <windows.h>

#include <ole2.h>

#include <cstdlib>

#include "core/host.h"
#include "core/image/image_file.h"
#include "core/interpreter/fatal_error.h"
#include "core/modules/loader.h"
#include "win32/browser.h"
#include "win32/display.h"
#include "win32/notify_icon.h"
#include "win32/service.h"
#include "win32/signals.h"

namespace gorvel::host {
namespace {

std::atomic<bool> isShutdownDue{false};

}  // namespace

void registerExitHandler() {
    isShutdownDue = true;
    std::atexit(platformShutdown);  // for a module that calls exit itself
}

void platformShutdown() {
    isEnding = true;
    if (!isShutdownDue.exchange(false)) return;
    if (!quietExitFlag && core::isImageLoaded()) core::printFinalStack();
    core::shutDownEveryModule();
    closeBrowserPipes();
    stopTickTimer();
    removeNotifyIcon();
    deletePalette();
    OleUninitialize();
}

void ioExit(int status) {
    // Left to exit, the handler would run after the modules' statics have been destroyed.
    platformShutdown();
    endServiceWorker(status);
    std::exit(status);
}

void ioQuitVm() {
    quietExitFlag = true;
    ioExit(EXIT_SUCCESS);
}

}  // namespace gorvel::host
