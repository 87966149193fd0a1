// The cache of recent method lookups.
#pragma once

#include <array>
#include <cstdint>

#include "core/interpreter/caches.h"

namespace gorvel::core {

struct MethodCacheEntry {
    Oop selector = 0;  // 0 in an empty entry
    Oop lookupClass = 0;
    Oop method = 0;
    uint32_t primitiveIndex = 0;
};

constexpr uint32_t MethodCacheSize = 512;
constexpr uint32_t MethodCacheProbes = 3;

alignas(64) inline std::array<MethodCacheEntry, MethodCacheSize> methodLookupCache;

inline MethodCacheEntry& methodCacheProbe(Oop selector, Oop lookupClass, uint32_t probe) {
    return methodLookupCache[((selector ^ lookupClass) >> (3 + probe)) % MethodCacheSize];
}

// Null on a miss.
[[gnu::always_inline]] inline MethodCacheEntry* findInMethodCache(Oop selector, Oop lookupClass) {
#pragma GCC unroll 3
    for (uint32_t probe = 0; probe < MethodCacheProbes; ++probe) {
        MethodCacheEntry& entry = methodCacheProbe(selector, lookupClass, probe);
        if (entry.selector == selector && entry.lookupClass == lookupClass) [[likely]]
            return &entry;
    }
    return nullptr;
}

// Enters the lookup that the registers describe.
void methodCacheInsert();
void setCachedPrimFunction(Oop selector, Oop lookupClass, uint32_t primitiveIndex);
void flushMethodCacheForMethod(Oop method);
void flushMethodCacheForSelector(Oop selector);

}  // namespace gorvel::core
