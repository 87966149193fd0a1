// The fixed tables that lead from primitive numbers, and from obsolete names, to the functions of modules.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace gorvel::core {

struct ModuleFunction {
    const char* module;
    const char* function;
};

struct NumberedBinding {
    uint32_t primitiveIndex;
    ModuleFunction target;
};

// Old images name these without a module.
struct PrimitiveAlias {
    std::string_view obsoleteName;
    ModuleFunction target;
};

std::span<const NumberedBinding> numberedPrimitiveBindings();
std::span<const PrimitiveAlias> primitiveNameAliases();

}  // namespace gorvel::core
