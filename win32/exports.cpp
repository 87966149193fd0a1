// What the program exports by name, and the services that this host does not offer.
#include "core/host.h"
#include "core/modules/loader.h"
#include "core/modules/operations_table.h"
#include "gorvel/call.h"
#include "gorvel/win32/output.h"
#include "gorvel/win32/settings.h"
#include "gorvel/win32/system_modules.h"
#include "gorvel/win32/window.h"
#include "win32/browser.h"

namespace gorvel::host {
namespace {

void primitivePrintSocketState() {
    network::win32DebugPrintSocketState();
    Call{}.answerReceiver();
}

}  // namespace

const BuiltinFunctionTable* hostFunctionTable() {
    // The host's primitives are written like a module's, but nobody calls a setInterpreter for them.
    vm = &core::operationsTable();

    using namespace joystick;
    static const FunctionRow rows[] = {
        GORVEL_ROW(win32JoystickDebugInfo),
        GORVEL_ROW(win32JoystickDebugPrintRawValues),
        GORVEL_ROW(win32JoystickDebugPrintAlternativeValues),
        {"win32DebugPrintSocketState", primitivePrintSocketState},
        GORVEL_ROW(primitivePluginBrowserReady),
        GORVEL_ROW(primitivePluginRequestURLStream),
        GORVEL_ROW(primitivePluginRequestURL),
        GORVEL_ROW(primitivePluginPostURL),
        GORVEL_ROW(primitivePluginRequestFileHandle),
        GORVEL_ROW(primitivePluginDestroyRequest),
        GORVEL_ROW(primitivePluginRequestState),
        {"printf", reinterpret_cast<void*>(printFormatted)},
        {"stWindow", &stWindow},
        {"firstMessageHook", &firstMessageHook},
        {"preMessageHook", &preMessageHook},
        {"fUseOpenGL", &fUseOpenGL},
    };
    static const BuiltinFunctionTable table{"", rows};
    return &table;
}

// The core's own named functions are exports of the program file as well.
extern "C" {
[[gnu::dllexport]] void moduleUnloaded(const char* name) {
    core::findFunction<void(const char*)>(__func__, "")(name);
}
[[gnu::dllexport]] void primitiveDisablePowerManager() { core::findFunction<void()>(__func__, "")(); }
[[gnu::dllexport]] void primitiveScreenDepth() { core::findFunction<void()>(__func__, "")(); }
}

bool ioDisablePowerManager(int32_t) { return false; }
void ioNoopHook250() {}
void ioNoopHook251() {}
void ioNoopHook252() {}
void ioNoopHook253() {}

}  // namespace gorvel::host
