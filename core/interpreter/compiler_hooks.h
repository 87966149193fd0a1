// Hooks through which a module may take over parts of the execution engine.
#pragma once

#include <array>
#include <cstdint>

#include "gorvel/operations.h"

namespace gorvel::core {

enum class CompilerHook {
    BeforeCacheInsert = 1,
    AfterCacheFlush = 2,   // (the method, or 0 for all)
    BeforeCollection = 3,  // (1 for a full one); takes the place of saving the registers
    RemapRange = 4,        // (start, end)
    AfterCollection = 5,   // takes the place of loading the registers
    SwitchProcess = 6,     // (active process, next process); takes the place of the switch
    BeforeSnapshot = 7,
    AfterSnapshot = 8,
    BeforeMarking = 9,
    FillMessage = 14,  // (message, arguments); takes the place of moving the arguments off the stack
    Limit
};

struct CompilerHooks {
    std::array<GorvelCompilerHook, static_cast<size_t>(CompilerHook::Limit)> entries{};
    bool active = false;
};

inline CompilerHooks compilerHooks;

// Calls the hook if the hooks are active, and answers whether they are.
inline bool runCompilerHook(CompilerHook hook, uint32_t first = 0, uint32_t second = 0) {
    if (!compilerHooks.active) [[likely]]
        return false;
    compilerHooks.entries[static_cast<size_t>(hook)](first, second);
    return true;
}

void resetCompilerHooks();

}  // namespace gorvel::core
