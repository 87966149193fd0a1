// The module loader. A module is a library file, or is built into the program; either exports functions by
// name.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "gorvel/function_table.h"

namespace gorvel::core {

// The core's table, the host's, and those of the built-in modules. Generated for each program by the build.
std::span<const BuiltinFunctionTable* const> builtinFunctionTables();
const BuiltinFunctionTable* coreFunctionTable();

// Loads the module if need be; the empty name stands for the program itself. Null when module or function
// cannot be found. Without a function name, a module that is present answers the address 1.
void* findFunctionInModule(const char* function, const char* module);
// The same for names that come from the image.
void* findExternalFunction(std::string_view function, std::string_view module);

template <class Function>
Function* findFunction(const char* function, const char* module) {
    return reinterpret_cast<Function*>(findFunctionInModule(function, module));
}

// Loads a plain library, without the module protocol, and answers its handle.
void* loadModuleNamed(std::string_view name);
void* findSymbolInModule(std::string_view name, void* library);

// Answers whether the module is gone. The caller forgets the functions that were bound to it.
bool unloadModuleNamed(std::string_view name);
void shutDownEveryModule();

// Both count from 1; loaded modules come newest first.
std::optional<std::string> builtinModuleNameAt(size_t index);
std::optional<std::string> loadedModuleNameAt(size_t index);

}  // namespace gorvel::core
