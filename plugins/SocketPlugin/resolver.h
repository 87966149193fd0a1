// Looking up hosts, one at a time, on a thread that signals the resolver's semaphore when it is done.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gorvel::network {

enum class ResolverStatus { Uninitialised, Ready, Busy, Error };

// At the start of a network session.
void prepareResolver(int32_t semaphoreIndex);

// Both are ignored while a lookup runs.
void resolverStartNameLookup(std::string_view name);
void resolverStartAddressLookup(uint32_t address);
// The lookup that is given up will neither store nor signal anything.
void resolverAbortLookup();

ResolverStatus resolverStatus();
int32_t resolverLastError();
uint32_t resolverLastAddress();
// The name that was asked for, until a lookup has found the official one.
std::string resolverHostName();

// Waits for the answer. On failure it is 0, and the last error says why.
uint32_t resolverLocalAddress();

}  // namespace gorvel::network
