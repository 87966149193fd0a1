#include "core/interpreter/method_cache.h"

#include "core/interpreter/compiler_hooks.h"
#include "core/interpreter/layouts.h"
#include "core/interpreter/registers.h"

namespace gorvel::core {
namespace {

void flushEntriesThat(auto isStale) {
    for (MethodCacheEntry& entry : methodLookupCache)
        if (entry.selector != 0 && isStale(entry)) entry = {};
}

}  // namespace

void methodCacheInsert() {
    runCompilerHook(CompilerHook::BeforeCacheInsert);
    const MethodCacheEntry entry{
        registers.messageSelector, registers.lookupClass, registers.newMethod, registers.primitiveIndex, {}};
    const auto place = [&](uint32_t probe) -> MethodCacheEntry& {
        return methodCacheProbe(entry.selector, entry.lookupClass, probe);
    };
    for (uint32_t probe = 0; probe < MethodCacheProbes; ++probe) {
        if (place(probe).selector != 0) continue;
        place(probe) = entry;
        return;
    }
    // Emptying the later probes makes room for the entries that this one competes with.
    for (uint32_t probe = 1; probe < MethodCacheProbes; ++probe) place(probe) = {};
    place(0) = entry;
}

void setCachedPrimFunction(Oop selector, Oop lookupClass, uint32_t primitiveIndex) {
    if (MethodCacheEntry* entry = findInMethodCache(selector, lookupClass)) {
        entry->primitiveIndex = primitiveIndex;
        entry->bound = {};
    }
}

void cacheBoundPrimitive(Oop selector, Oop lookupClass, Oop method, const BoundPrimitive& bound) {
    MethodCacheEntry* entry = findInMethodCache(selector, lookupClass);
    if (entry != nullptr && entry->method == method && entry->primitiveIndex == NamedPrimitiveIndex)
        entry->bound = bound;
}

void flushMethodCache() { methodLookupCache.fill({}); }

void flushMethodCacheRange(Address start, Address end) {
    const auto isInside = [=](Oop oop) { return oop - start < end - start; };
    flushEntriesThat([&](const MethodCacheEntry& entry) {
        return isInside(entry.selector) || isInside(entry.lookupClass) || isInside(entry.method) ||
               isInside(entry.bound.literal);
    });
}

void flushMethodCacheForMethod(Oop method) {
    flushEntriesThat([=](const MethodCacheEntry& entry) { return entry.method == method; });
}

void flushMethodCacheForSelector(Oop selector) {
    flushEntriesThat([=](const MethodCacheEntry& entry) { return entry.selector == selector; });
}

}  // namespace gorvel::core
