// Sockets as the image knows them. No operation waits: one that cannot go on now has the socket's semaphore
// signalled when it is worth trying again.
//
// For the interpreter's thread. Addresses and ports are in the machine's byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace gorvel::network {

enum class SocketType : int32_t { Tcp, Udp };

enum class ConnectionStatus : uint32_t {
    Unconnected,
    WaitingForConnection,
    Connected,
    OtherEndClosed,
    ThisEndClosed,
};

// What the image holds.
struct SocketHandle {
    uint32_t session;
    SocketType type;
    uint32_t record;  // an id in the table of sockets; 0 once it is destroyed
};
static_assert(sizeof(SocketHandle) == 12);

struct Endpoint {
    uint32_t address = 0;
    uint16_t port = 0;
};

struct SocketRecord;

// ---- The session

// Does nothing if there is a session already.
bool networkInitialize(int32_t resolverSemaphore);
bool isNetworkInitialised();
// Aborts every socket and the running lookup.
void networkShutdown();

// ---- Making and finding sockets

std::optional<SocketHandle> socketCreate(SocketType type, int32_t semaphoreIndex);
// Takes the connection that came last.
std::optional<SocketHandle> socketAccept(SocketRecord& listener, int32_t semaphoreIndex);
// Null unless the handle names a socket of this session that has not been destroyed.
SocketRecord* socketRecordOf(const SocketHandle& handle);
// Aborts the connection. Fails for a handle that is not valid.
bool socketDestroy(SocketHandle& handle);

// ---- Connections

// For UDP, only says where datagrams go.
bool socketConnectToPort(SocketRecord& record, Endpoint peer);
// Without a backlog, the socket itself becomes the first connection that comes. UDP only binds.
bool socketListen(SocketRecord& record, uint16_t port, std::optional<int32_t> backlog);
bool socketCloseConnection(SocketRecord& record);
bool socketAbortConnection(SocketRecord& record);

ConnectionStatus socketConnectionStatus(SocketRecord& record);
int32_t socketLastError(SocketRecord& record);
// Zeros when there is none.
Endpoint socketLocalEndpoint(SocketRecord& record);
Endpoint socketRemoteEndpoint(SocketRecord& record);

// ---- Data

// Both answer the number of whole elements moved, which is 0 when they would have to wait.
std::optional<size_t> socketReceiveData(SocketRecord& record, std::span<uint8_t> bytes, size_t elementSize);
std::optional<size_t> socketSendData(SocketRecord& record, std::span<const uint8_t> bytes,
                                     size_t elementSize);

// Once true, these stay so until a receive or a send has found that it would have to wait.
bool socketDataAvailable(SocketRecord& record);
bool socketSendDone(SocketRecord& record);

// ---- Options, by names such as "SO_RCVBUF"

std::optional<int32_t> socketGetOption(SocketRecord& record, std::string_view name);
// The value is decimal text or, for a multicast group, the bytes of its address and perhaps an interface's.
bool socketSetOption(SocketRecord& record, std::string_view name, std::string_view value);

}  // namespace gorvel::network
