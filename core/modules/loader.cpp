#include "core/modules/loader.h"

#include <algorithm>
#include <list>
#include <memory>

#include "core/host.h"
#include "core/modules/operations_table.h"

namespace gorvel::core {
namespace {

constexpr size_t MaxNameLength = 255;

struct FreeLibrary {
    void operator()(void* library) const { host::ioFreeLibrary(library); }
};
using Library = std::unique_ptr<void, FreeLibrary>;

enum class ModuleKind {
    WithProtocol,
    Plain,  // a library of functions, which is neither started nor told anything
};

struct LoadedModule {
    std::string name;
    Library library;  // none for a built-in module
    ModuleKind kind = ModuleKind::Plain;
};

struct Loader {
    // Newest first. A list, because a module that starts or stops may load others.
    std::list<LoadedModule> modules;
    LoadedModule program;
    bool hasBeenUsed = false;
};

// Never destroyed: libraries stay loaded for as long as exit handlers and their own threads may run.
Loader& loader = *new Loader;

// A name that holds a NUL would reach the system as another one.
bool isUsableName(std::string_view name) {
    return name.size() <= MaxNameLength && name.find('\0') == name.npos;
}

void* lookupBuiltinFunction(std::string_view function, std::string_view module) {
    for (const BuiltinFunctionTable* table : builtinFunctionTables()) {
        if (table->module != module) continue;
        for (const FunctionRow& row : table->rows)
            if (row.name == function) return row.address;
    }
    return nullptr;
}

void* findExport(const LoadedModule& module, const char* name) {
    return module.library ? host::ioFindLibrarySymbol(module.library.get(), name)
                          : lookupBuiltinFunction(name, module.name);
}

template <class Function>
Function* findProtocolFunction(const LoadedModule& module, const char* name) {
    return reinterpret_cast<Function*>(findExport(module, name));
}

// Calls initialiseModule or shutdownModule. A module that lacks it agrees.
bool agreesTo(const LoadedModule& module, const char* step) {
    auto* const function = findProtocolFunction<int()>(module, step);
    return function == nullptr || function() != 0;
}

std::string descriptionOf(const LoadedModule& module) {
    auto* const getModuleName = findProtocolFunction<const char*()>(module, "getModuleName");
    const char* description = getModuleName != nullptr ? getModuleName() : nullptr;
    return description != nullptr ? description : module.name;
}

bool startModule(const LoadedModule& module) {
    if (auto* const getModuleName = findProtocolFunction<const char*()>(module, "getModuleName")) {
        const char* description = getModuleName();
        if (description == nullptr || !std::string_view{description}.starts_with(module.name)) return false;
    }
    auto* const setInterpreter = findProtocolFunction<int(const OperationsTable*)>(module, "setInterpreter");
    return setInterpreter != nullptr && setInterpreter(&operationsTable()) != 0 &&
           agreesTo(module, "initialiseModule");
}

Library loadLibraryVariants(const std::string& name) {
    for (const std::string& directory : {std::string{}, host::imageDirectory()})
        for (const char* suffix : {"", ".dll", "32.dll"})
            if (void* library = host::ioLoadLibrary((directory + name).append(suffix).c_str()))
                return Library{library};
    return nullptr;
}

// A library takes precedence over a built-in module of the same name. The module is listed before it starts,
// so that one which it loads on the way can find it.
LoadedModule* createModuleEntry(const std::string& name, ModuleKind kind) {
    Library library = loadLibraryVariants(name);
    if (!library && kind == ModuleKind::Plain) return nullptr;
    const auto entry = loader.modules.insert(loader.modules.begin(), {name, std::move(library), kind});
    if (kind == ModuleKind::Plain || startModule(*entry)) return &*entry;
    loader.modules.erase(entry);
    return nullptr;
}

auto findListed(std::string_view name) {
    return std::ranges::find(loader.modules, name, &LoadedModule::name);
}

LoadedModule* findOrLoad(std::string_view name, ModuleKind kind) {
    loader.hasBeenUsed = true;
    if (name.empty()) return &loader.program;
    if (!isUsableName(name)) return nullptr;
    const auto listed = findListed(name);
    return listed != loader.modules.end() ? &*listed : createModuleEntry(std::string{name}, kind);
}

void tellOfUnloading(const LoadedModule& listener, const std::string& name) {
    if (auto* const moduleUnloaded = findProtocolFunction<void(const char*)>(listener, "moduleUnloaded"))
        moduleUnloaded(name.c_str());
}

}  // namespace

void* findFunctionInModule(const char* function, const char* module) {
    const LoadedModule* found = findOrLoad(module != nullptr ? module : "", ModuleKind::WithProtocol);
    if (found == nullptr) return nullptr;
    if (function == nullptr || *function == '\0') return reinterpret_cast<void*>(1);
    return findExport(*found, function);
}

void* findExternalFunction(std::string_view function, std::string_view module) {
    if (!isUsableName(function) || !isUsableName(module)) return nullptr;
    return findFunctionInModule(std::string{function}.c_str(), std::string{module}.c_str());
}

void* loadModuleNamed(std::string_view name) {
    const LoadedModule* module = findOrLoad(name, ModuleKind::Plain);
    return module != nullptr ? module->library.get() : nullptr;
}

void* findSymbolInModule(std::string_view name, void* library) {
    if (library == nullptr || !isUsableName(name)) return nullptr;
    return host::ioFindLibrarySymbol(library, std::string{name}.c_str());
}

bool unloadModuleNamed(std::string_view name) {
    if (!loader.hasBeenUsed || name.empty() || !isUsableName(name)) return false;
    const auto module = findListed(name);
    if (module == loader.modules.end()) return true;
    if (module->kind == ModuleKind::WithProtocol && !agreesTo(*module, "shutdownModule")) return false;

    for (const LoadedModule& other : loader.modules)
        if (&other != &*module && other.kind == ModuleKind::WithProtocol)
            tellOfUnloading(other, module->name);
    tellOfUnloading(loader.program, module->name);
    loader.modules.erase(module);
    return true;
}

void shutDownEveryModule() {
    for (const LoadedModule& module : loader.modules)
        if (module.kind == ModuleKind::WithProtocol) agreesTo(module, "shutdownModule");
}

std::optional<std::string> builtinModuleNameAt(size_t index) {
    for (const BuiltinFunctionTable* table : builtinFunctionTables())
        if (*table->module != '\0' && --index == 0) return descriptionOf({table->module, nullptr});
    return std::nullopt;
}

std::optional<std::string> loadedModuleNameAt(size_t index) {
    for (const LoadedModule& module : loader.modules)
        if (--index == 0) return descriptionOf(module);
    return std::nullopt;
}

}  // namespace gorvel::core
