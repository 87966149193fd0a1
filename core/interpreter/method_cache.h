// The cache of recent method lookups.
#pragma once

#include <array>
#include <cstdint>

#include "core/interpreter/caches.h"
#include "gorvel/function_table.h"

namespace gorvel::core {

// A named primitive that a call has found bound: the literal that names it, the binding that the literal
// held, and its function. A send through the entry calls the function for as long as the method's literal is
// that literal and holds that binding. Forgetting the bindings empties the cache.
struct BoundPrimitive {
    Oop literal = 0;
    Oop binding = 0;
    Primitive function = nullptr;
};

struct MethodCacheEntry {
    Oop selector = 0;  // 0 in an empty entry
    Oop lookupClass = 0;
    Oop method = 0;
    uint32_t primitiveIndex = 0;
    BoundPrimitive bound;
};

constexpr uint32_t MethodCacheSize = 512;
constexpr uint32_t MethodCacheProbes = 3;

alignas(64) inline std::array<MethodCacheEntry, MethodCacheSize> methodLookupCache;

inline MethodCacheEntry& methodCacheProbe(Oop selector, Oop lookupClass, uint32_t probe) {
    return methodLookupCache[((selector ^ lookupClass) >> (3 + probe)) % MethodCacheSize];
}

// Null on a miss. Each probe is one branch, and the first falls through to the send.
[[gnu::always_inline]] inline MethodCacheEntry* findInMethodCache(Oop selector, Oop lookupClass) {
    const auto misses = [=](const MethodCacheEntry* entry) {
        return __builtin_expect((entry->selector ^ selector) | (entry->lookupClass ^ lookupClass), 0) != 0;
    };
    MethodCacheEntry* entry = &methodCacheProbe(selector, lookupClass, 0);
    for (uint32_t probe = 1; misses(entry); ++probe) {
        if (probe == MethodCacheProbes) return nullptr;
        entry = &methodCacheProbe(selector, lookupClass, probe);
    }
    return entry;
}

// Enters the lookup that the registers describe.
void methodCacheInsert();
void setCachedPrimFunction(Oop selector, Oop lookupClass, uint32_t primitiveIndex);
// Lets later sends that find `method` in the entry for (selector, class) call the function directly.
void cacheBoundPrimitive(Oop selector, Oop lookupClass, Oop method, const BoundPrimitive& bound);
void flushMethodCacheForMethod(Oop method);
void flushMethodCacheForSelector(Oop selector);

}  // namespace gorvel::core
