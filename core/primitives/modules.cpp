// Primitives that call, list and unload modules, and the functions that the core itself exports by name.
#include <string>

#include "core/host.h"
#include "core/modules/bindings.h"
#include "core/modules/loader.h"
#include "core/primitives/display.h"
#include "core/primitives/protocol.h"

namespace gorvel::core {
namespace {

void primitiveForgetBindings() {
    forgetExternalBindings();
    answerReceiver();
}

void unloadModulePrim() {
    // The text is a view into object memory, so the name is copied before the unloading, which may
    // run the module's own code.
    const std::string name{checkedTextOf(argument(0))};
    if (primitiveFailed() || !check(unloadModuleNamed(name))) return;
    forgetCallout();
    // What the module did to the flag while it shut down is not this primitive's failure.
    registers.successFlag = true;
    // This also gives the answer, and answerReceiver would leave the argument on the stack if the
    // flag were still false.
    primitiveForgetBindings();
}

template <std::optional<std::string> (*NameAt)(size_t)>
void primitiveModuleName() {
    // Indices start at 1, so the 0 that stands for a wrong argument is refused as well.
    const int32_t index = smallValueOf(argument(0));
    if (!check(index > 0)) return;
    const auto name = NameAt(index);
    // An index without a name answers nil and does not fail, so the image can count up from 1
    // until it meets nil.
    answer(name ? newString(*name) : heap.nilObject);
}

// The string_view makes this a comparison of characters; two plain pointers would be compared by
// address.
void moduleUnloaded(const char* name) {
    if (std::string_view{name} == "SurfacePlugin") forgetSurfacePlugin();
}

void primitiveDisablePowerManager() {
    // The rows of coreFunctionTable state no argument count, so the function tests it, and does so
    // before it reads the argument.
    check(registers.argumentCount == 1 && isSmallInteger(argument(0)) &&
          host::ioDisablePowerManager(untagInteger(argument(0))));
    answerReceiver();
}

void primitiveScreenDepth() {
    const int32_t depth = host::ioDisplayBitsPerPixel();
    if (check(registers.argumentCount == 0 && depth > 0)) answerInteger(depth);
}

}  // namespace

const BuiltinFunctionTable* coreFunctionTable() {
    static const FunctionRow rows[] = {
        GORVEL_ROW(moduleUnloaded),
        GORVEL_ROW(primitiveDisablePowerManager),
        GORVEL_ROW(primitiveScreenDepth),
    };
    static const BuiltinFunctionTable table{"", rows};
    return &table;
}

std::span<const PrimitiveRow> modulePrimitives() {
    static constexpr PrimitiveRow rows[] = {
        {NamedPrimitiveIndex, AnyArgumentCount, callNamedPrimitive},
        {120, AnyArgumentCount, ffiCalloutPrim},
        {570, AnyArgumentCount, primitiveForgetBindings},
        {571, 1, unloadModulePrim},
        {572, 1, primitiveModuleName<builtinModuleNameAt>},
        {573, 1, primitiveModuleName<loadedModuleNameAt>},
    };
    return rows;
}

}  // namespace gorvel::core
