// The network session, its table of sockets, and the making and ending of connections.
#include <algorithm>
#include <iterator>
#include <mutex>

#include "gorvel/handle_table.h"
#include "gorvel/win32/clock.h"
#include "gorvel/win32/output.h"
#include "gorvel/win32/system_modules.h"
#include "resolver.h"
#include "socket_record.h"

namespace gorvel::network {
namespace {

using enum ConnectionStatus;
using SharedRecord = std::shared_ptr<SocketRecord>;

struct Network {
    uint32_t sessionId = 0;  // 0 while there is no session
    HandleTable<SharedRecord> sockets;
} session;

// The watchers end in their own time, and the last one frees the record.
void retire(SocketRecord& record) {
    const std::scoped_lock guard{record.lock};
    socketAbortConnection(record);
    record.pendingAccepts.clear();
    record.isClosePending = true;
    record.reader.wakeFor(Watch::Nothing);
    record.writer.wakeFor(Watch::Nothing);
}

std::optional<SocketHandle> addSocket(Socket socket, SocketType type, const sockaddr_in& peer,
                                      bool isConnected, int32_t semaphoreIndex) {
    prepareSocket(socket.get());
    const auto record = std::make_shared<SocketRecord>();
    record->type = type;
    record->semaphoreIndex = semaphoreIndex;
    record->socket = std::move(socket);
    record->peer = peer;
    if (isConnected) {
        record->state = NewlyConnected;
        record->reader.op = record->writer.op = Watch::Data;
    }

    const uint32_t id =
        startSocketWatchers(record) ? session.sockets.add(std::make_unique<SharedRecord>(record)) : 0;
    if (id != 0) return SocketHandle{session.sessionId, type, id};
    retire(*record);
    return std::nullopt;
}

void awaitConnection(SocketRecord& record, Watcher& watcher, Watch op) {
    record.state.status = WaitingForConnection;
    watcher.wakeFor(op);
}

Endpoint endpointOf(const sockaddr_in& address) {
    if (address.sin_family != AF_INET) return {};
    return {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

// `query` is getsockname or getpeername.
Endpoint askForEndpoint(SocketRecord& record, auto query) {
    const std::scoped_lock guard{record.lock};
    sockaddr_in address{};
    int size = sizeof address;
    return query(record.socket.get(), generic(&address), &size) == 0 ? endpointOf(address) : Endpoint{};
}

void printSocketRecord(uint32_t id, SocketRecord& record) {
    using host::printFormatted;
    constexpr int WritableBit = 16;
    constexpr int ReadableBit = 17;
    constexpr int BoundForUdpBit = 18;

    const std::scoped_lock guard{record.lock};
    const auto [status, isWritable, isReadable, isBoundForUdp] = record.state;
    printFormatted("### Socket [%x]\n", id);
    printFormatted("\tHandle: %x\n", record.socket ? static_cast<unsigned>(record.socket.get()) : 0);
    printFormatted("\tType: %d\n", static_cast<int>(record.type));
    printFormatted("\tState: %x%s%s%s\n",
                   static_cast<unsigned>(status) | isWritable << WritableBit | isReadable << ReadableBit |
                       isBoundForUdp << BoundForUdpBit,
                   isReadable ? " [readable]" : "", isWritable ? " [writable]" : "",
                   isBoundForUdp ? " [bound for udp]" : "");
    printFormatted("\tError: %x\n", static_cast<unsigned>(record.lastError));
    printFormatted("\tSema: %d\n", record.semaphoreIndex);
    printFormatted("\tPending accepts: %d\n", static_cast<int>(record.pendingAccepts.size()));
    printFormatted("\tRead Watcher Op: %d\n", static_cast<int>(record.reader.op));
    printFormatted("\tWrite Watcher Op: %d\n", static_cast<int>(record.writer.op));
    printFormatted("\tClose pending: %d\n", record.isClosePending);
    printFormatted("\tIn read select: %d\n", record.reader.isInSelect);
    printFormatted("\tIn write select: %d\n", record.writer.isInSelect);
}

}  // namespace

// ---- The session

bool networkInitialize(int32_t resolverSemaphore) {
    constexpr WORD WantedVersion = MAKEWORD(2, 0);
    constexpr BYTE NewestMinorVersion = 2;
    if (isNetworkInitialised()) return true;

    WSADATA granted;
    if (WSAStartup(WantedVersion, &granted) != 0) return false;
    if (HIBYTE(granted.wVersion) > NewestMinorVersion) {
        WSACleanup();
        return false;
    }
    prepareResolver(resolverSemaphore);
    session.sessionId = host::newSessionId();
    return true;
}

bool isNetworkInitialised() { return session.sessionId != 0; }

void networkShutdown() {
    resolverAbortLookup();
    if (!isNetworkInitialised()) return;
    for (const auto& [id, record] : session.sockets) retire(**record);
    session.sockets.clear();
    session.sessionId = 0;
    WSACleanup();
}

void win32DebugPrintSocketState() {
    std::for_each(std::reverse_iterator{session.sockets.end()},
                  std::reverse_iterator{session.sockets.begin()},
                  [](const auto& entry) { printSocketRecord(entry.first, **entry.second); });
}

// ---- Making and finding sockets

std::optional<SocketHandle> socketCreate(SocketType type, int32_t semaphoreIndex) {
    const bool isUdp = type == SocketType::Udp;
    if (!isNetworkInitialised() || (!isUdp && type != SocketType::Tcp)) return std::nullopt;
    Socket created{socket(AF_INET, isUdp ? SOCK_DGRAM : SOCK_STREAM, 0)};
    if (!created) return std::nullopt;
    setOption(created.get(), SOL_SOCKET, SO_REUSEADDR, 1);
    return addSocket(std::move(created), type, socketAddressOf({}), isUdp, semaphoreIndex);
}

std::optional<SocketHandle> socketAccept(SocketRecord& listener, int32_t semaphoreIndex) {
    std::unique_lock guard{listener.lock};
    if (listener.pendingAccepts.empty()) return std::nullopt;
    PendingAccept connection = std::move(listener.pendingAccepts.back());
    listener.pendingAccepts.pop_back();
    // A listener that has been aborted hands out what it had, and waits for no more.
    if (listener.pendingAccepts.empty() && listener.socket)
        awaitConnection(listener, listener.reader, Watch::AcceptQueued);
    guard.unlock();
    return addSocket(std::move(connection.socket), listener.type, connection.peer, true, semaphoreIndex);
}

SocketRecord* socketRecordOf(const SocketHandle& handle) {
    const SharedRecord* const record = session.sockets.find(handle.record);
    return record && handle.session == session.sessionId ? record->get() : nullptr;
}

bool socketDestroy(SocketHandle& handle) {
    SocketRecord* const record = socketRecordOf(handle);
    if (!record) return false;
    retire(*record);
    session.sockets.remove(std::exchange(handle.record, 0));
    return true;
}

// ---- Connections

bool socketConnectToPort(SocketRecord& record, Endpoint peer) {
    const std::scoped_lock guard{record.lock};
    record.peer = socketAddressOf(peer);
    if (record.type == SocketType::Udp) return true;

    if (connect(record.socket.get(), generic(&record.peer), sizeof record.peer) == 0) {
        record.state = NewlyConnected;
        record.reader.wakeFor(Watch::Data);
        return true;
    }
    if (!wouldBlock()) return false;
    awaitConnection(record, record.writer, Watch::Connect);
    return true;
}

bool socketListen(SocketRecord& record, uint16_t port, std::optional<int32_t> backlog) {
    const std::scoped_lock guard{record.lock};
    sockaddr_in address = socketAddressOf({INADDR_ANY, port});
    if (bind(record.socket.get(), generic(&address), sizeof address) != 0) return noteError(record);
    if (record.type == SocketType::Udp) {
        record.state = NewlyConnected;
        record.state.isBoundForUdp = true;
        return true;
    }

    if (listen(record.socket.get(), backlog.value_or(1)) != 0) return backlog ? noteError(record) : false;
    awaitConnection(record, record.reader, backlog ? Watch::AcceptQueued : Watch::AcceptSingle);
    return true;
}

bool socketCloseConnection(SocketRecord& record) {
    const std::scoped_lock guard{record.lock};
    record.pendingAccepts.clear();
    return closeGracefully(record);
}

bool socketAbortConnection(SocketRecord& record) {
    const std::scoped_lock guard{record.lock};
    record.socket.reset();
    record.state = {};
    record.reader.op = record.writer.op = Watch::Nothing;
    return true;
}

ConnectionStatus socketConnectionStatus(SocketRecord& record) {
    const std::scoped_lock guard{record.lock};
    return record.state.status;
}

int32_t socketLastError(SocketRecord& record) {
    const std::scoped_lock guard{record.lock};
    return record.lastError;
}

Endpoint socketLocalEndpoint(SocketRecord& record) { return askForEndpoint(record, getsockname); }

Endpoint socketRemoteEndpoint(SocketRecord& record) {
    return record.type == SocketType::Udp ? endpointOf(record.peer) : askForEndpoint(record, getpeername);
}

}  // namespace gorvel::network
