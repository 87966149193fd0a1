// What the host exports under the empty module name, and the services that Windows has no use for.
#include "core/host.h"
#include "core/modules/operations_table.h"
#include "gorvel/value.h"
#include "gorvel/win32/output.h"
#include "gorvel/win32/settings.h"
#include "gorvel/win32/window.h"
#include "win32/browser.h"

namespace gorvel::host {

const BuiltinFunctionTable* hostFunctionTable() {
    // The host's primitives are written like a module's, but nobody calls a setInterpreter for them.
    vm = &core::operationsTable();

    static const FunctionRow rows[] = {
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

bool ioDisablePowerManager(int32_t) { return true; }
void ioNoopHook250() {}
void ioNoopHook251() {}
void ioNoopHook252() {}
void ioNoopHook253() {}

}  // namespace gorvel::host
