// How code that is linked into the program exports functions and variables by name.
#pragma once

#include <span>
#include <type_traits>

namespace gorvel {

// A primitive takes its receiver and arguments from the stack, and leaves its answer there.
using Primitive = void (*)();

struct FunctionRow {
    template <class Result, class... Arguments>
    FunctionRow(const char* functionName, Result (*function)(Arguments...))
        : name(functionName), address(reinterpret_cast<void*>(function)) {
        static_assert(!std::is_same_v<Result, bool>, "callers, some of them in C, expect a whole int");
    }

    FunctionRow(const char* exportName, void* exportAddress) : name(exportName), address(exportAddress) {}

    const char* name;
    void* address;
};

struct BuiltinFunctionTable {
    const char* module;  // empty for the program itself
    std::span<const FunctionRow> rows;
};

}  // namespace gorvel

// The row that exports a function under its own name.
#define GORVEL_ROW(function) \
    ::gorvel::FunctionRow { #function, function }
