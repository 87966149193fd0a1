// What the interpreter must do before and after objects move.
#include "core/memory/roots.h"

#include "core/interpreter/caches.h"
#include "core/interpreter/compiler_hooks.h"
#include "core/memory/collector.h"
#include "core/memory/remembered_set.h"

namespace gorvel::core {
namespace {

bool isRearranging = false;

}  // namespace

void parkRegisters(bool isFullCollection) {
    if (!runCompilerHook(CompilerHook::BeforeCollection, isFullCollection ? 1 : 0)) saveActiveRegisters();
}

void unparkRegisters() {
    if (!compilerHooks.active) return loadActiveRegisters(registers.activeProcess);

    // A hook cannot know that the chunk has become old, or has been trimmed.
    const Oop chunk = registers.activeStackChunk;
    rememberIfOld(chunk);
    registers.stackLimit = chunk + chunkByteSize(chunk) - WordSize;
    runCompilerHook(CompilerHook::AfterCollection);
}

void flushCachesFrom(Address start) {
    flushMethodCacheRange(start, heap.endOfMemory);
    flushIndexedAccessCache();
}

Rearrangement::Rearrangement() { isRearranging = true; }
Rearrangement::~Rearrangement() { isRearranging = false; }

bool isHeapBeingRearranged() { return isRearranging; }

}  // namespace gorvel::core
