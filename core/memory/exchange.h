// Identity exchange.
#pragma once

#include "gorvel/oop.h"

namespace gorvel::core {

enum class ExchangeKind { OneWay, TwoWay };

// Makes every reference to an element of the array `from` refer to its counterpart in `to`, and for a two-way
// exchange the reverse as well. Answers false, having changed nothing, for anything but two suitable Arrays.
bool exchangeIdentities(Oop from, Oop to, ExchangeKind kind);

}  // namespace gorvel::core
