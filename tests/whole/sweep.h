// Calling primitives in all the ways in which they should not be called.
//
// Wrong operands alone would stop at a primitive's first check. So for each argument count the sweep first
// searches for a call that succeeds, and then spoils it: one place at a time with every odd value, and then
// at random. Last, it mixes the calls of all the primitives. A portable module gets the same calls in every
// run.
//
// Set GORVEL_SWEEP_TRACE=1 to have each call printed before it is made.
#pragma once

#include <string>
#include <vector>

#include "tests/whole/setting.h"

namespace gorvel::test {

enum class Effort { Full, Slight };

// On the current Machine. Throws if a primitive breaks the protocol or damages the heap; answers those that
// never succeeded.
std::vector<std::string> sweep(const std::string& module, const std::vector<std::string>& primitives,
                               const Setting& setting, Effort effort);

}  // namespace gorvel::test
