// The glue of a module. Its primitives.cpp includes this header and ends with GORVEL_MODULE.
//
// Besides its primitives, a module may export these protocol functions:
//     int initialiseModule();                 0 refuses to load
//     int shutdownModule();                   0 refuses to unload
//     void moduleUnloaded(const char* name);  another module has gone: forget its functions
#pragma once

#include "gorvel/call.h"
#include "gorvel/function_table.h"

namespace gorvel {

inline int setInterpreter(const OperationsTable* table) {
    vm = table;
    return gorvelAcceptsTable(table);
}

// A protocol function for a module that has nothing to start or to stop.
inline int nothingToDo() { return 1; }

// An export of another module, which is loaded if need be, or of the program itself (module ""). Null if
// absent.
template <class T>
T* findExport(const char* name, const char* module) {
    return reinterpret_cast<T*>(vm->findFunctionInModule(name, module));
}

// Prints to the program's log, console and standard output. For the interpreter's thread only.
template <class... Values>
void print(const char* format, Values... values) {
    if (auto* printFormatted = findExport<int(const char*, ...)>("printf", ""))
        printFormatted(format, values...);
}

}  // namespace gorvel

// Defines the function table of a built-in module: getModuleName, which answers `description`,
// setInterpreter, and the given rows.
#define GORVEL_MODULE(name, description, ...)                                \
    extern "C" const ::gorvel::BuiltinFunctionTable* gorvelTableOf##name() { \
        static const ::gorvel::FunctionRow rows[] = {                        \
            {"getModuleName", +[]() -> const char* { return description; }}, \
            {"setInterpreter", ::gorvel::setInterpreter},                    \
            __VA_ARGS__};                                                    \
        static const ::gorvel::BuiltinFunctionTable table{#name, rows};      \
        return &table;                                                       \
    }
