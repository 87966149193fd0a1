#include "resolver.h"

#include <cstring>
#include <functional>
#include <mutex>

#include "gorvel/win32/output.h"
#include "gorvel/win32/threads.h"
#include "network.h"
#include "system_calls.h"

namespace gorvel::network {
namespace {

constexpr size_t MaxHostNameLength = 256;

struct Resolver {
    host::Lock lock;
    int32_t semaphoreIndex = 0;
    std::string localHostName;

    // Lookups are numbered, so that one that was given up can tell that it is no longer the running one.
    uint64_t lookupCount = 0;
    bool isBusy = false;

    std::string hostName;
    uint32_t lastAddress = 0;
    bool isAddressOfName = false;
    int32_t lastError = 0;
};

// Never destroyed: a lookup that was given up may end at any time.
Resolver& resolver = *new Resolver;

// What a lookup found, copied out of the system's record for the thread.
struct Finding {
    int32_t error = 0;
    std::string name{};
    uint32_t address = 0;
};

Finding findingOf(const hostent* host) {
    if (!host) return {.error = WSAGetLastError()};
    if (!host->h_addr_list[0]) return {.error = WSANO_DATA};
    u_long address = 0;
    std::memcpy(&address, host->h_addr_list[0], sizeof address);
    return {.name = std::string{host->h_name}.substr(0, MaxHostNameLength), .address = ntohl(address)};
}

void finishLookup(uint64_t number, const Finding& finding) {
    const std::scoped_lock guard{resolver.lock};
    if (!resolver.isBusy || number != resolver.lookupCount) return;
    resolver.lastError = finding.error;
    resolver.isAddressOfName = finding.error == 0;
    if (resolver.isAddressOfName) {
        resolver.hostName = finding.name;
        resolver.lastAddress = finding.address;
    }
    resolver.isBusy = false;
    host::signalSemaphoreFromThread(resolver.semaphoreIndex);
}

void startLookup(const std::function<const hostent*()>& query) {
    resolver.isBusy = true;
    const uint64_t number = ++resolver.lookupCount;
    if (host::Thread{[query, number] { finishLookup(number, findingOf(query())); }}) return;
    host::logLastSystemError("CreateThread() failed");
    finishLookup(number, {.error = WSAENOBUFS});
}

}  // namespace

void prepareResolver(int32_t semaphoreIndex) {
    char name[MaxHostNameLength] = "";
    gethostname(name, sizeof name);
    const std::scoped_lock guard{resolver.lock};
    resolver.localHostName = name;
    resolver.semaphoreIndex = semaphoreIndex;
}

void resolverStartNameLookup(std::string_view name) {
    const std::scoped_lock guard{resolver.lock};
    if (resolver.isBusy) return;
    name = name.substr(0, MaxHostNameLength);
    if (resolver.isAddressOfName && resolver.lastError == 0 && name == resolver.hostName)
        return host::signalSemaphoreFromThread(resolver.semaphoreIndex);

    resolver.hostName = name;
    resolver.isAddressOfName = false;
    resolver.lastError = 0;
    startLookup([copy = resolver.hostName] { return systemCalls.getHostByName(copy.c_str()); });
}

void resolverStartAddressLookup(uint32_t address) {
    const std::scoped_lock guard{resolver.lock};
    if (resolver.isBusy) return;
    startLookup([bytes = htonl(address)] {
        return systemCalls.getHostByAddress(reinterpret_cast<const char*>(&bytes), sizeof bytes, AF_INET);
    });
}

void resolverAbortLookup() {
    const std::scoped_lock guard{resolver.lock};
    if (!resolver.isBusy) return;
    resolver.isBusy = resolver.isAddressOfName = false;
    resolver.hostName.clear();
}

ResolverStatus resolverStatus() {
    const std::scoped_lock guard{resolver.lock};
    if (!isNetworkInitialised()) return ResolverStatus::Uninitialised;
    if (resolver.isBusy) return ResolverStatus::Busy;
    return resolver.lastError != 0 ? ResolverStatus::Error : ResolverStatus::Ready;
}

int32_t resolverLastError() {
    const std::scoped_lock guard{resolver.lock};
    return resolver.lastError;
}

uint32_t resolverLastAddress() {
    const std::scoped_lock guard{resolver.lock};
    return resolver.lastAddress;
}

std::string resolverHostName() {
    const std::scoped_lock guard{resolver.lock};
    return resolver.hostName;
}

uint32_t resolverLocalAddress() {
    // Held throughout, so that a lookup that fails meanwhile has the last word on the error.
    const std::scoped_lock guard{resolver.lock};
    const Finding finding = findingOf(systemCalls.getHostByName(resolver.localHostName.c_str()));
    resolver.lastError = finding.error;
    return finding.address;
}

}  // namespace gorvel::network
