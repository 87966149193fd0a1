// The two caches of the interpreter. Both are keyed by addresses, so moving objects must flush them.
#pragma once

#include "core/memory/object.h"

namespace gorvel::core {

void flushMethodCache();
// Empties the entries whose selector, class or method lies in [start, end).
void flushMethodCacheRange(Address start, Address end);
void flushIndexedAccessCache();

}  // namespace gorvel::core
