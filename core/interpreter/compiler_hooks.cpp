/*
 * Resetting points every hook entry at a trap that ends the run and clears the active flag, so
 * runCompilerHook calls none of them.
 */
#include "core/interpreter/compiler_hooks.h"

#include "core/interpreter/fatal_error.h"

namespace gorvel::core {
namespace {

void compilerHookTrap(uint32_t /*first*/, uint32_t /*second*/) {
    fatalError("uninitialised compiler hook called");
}

}  // namespace

void resetCompilerHooks() {
    compilerHooks.entries.fill(compilerHookTrap);
    compilerHooks.active = false;
}

}  // namespace gorvel::core
