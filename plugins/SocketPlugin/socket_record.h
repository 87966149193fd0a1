// What the interpreter and the two watcher threads of a socket share.
//
// The lock guards every field that changes. Sockets never block, so it is held across their calls; only a
// watcher's select runs without it. The record lives until the last of the three has let go of it.
#pragma once

#include <windows.h>

#include <winsock.h>

#include <memory>
#include <string>
#include <vector>

#include "gorvel/win32/resource.h"
#include "gorvel/win32/threads.h"
#include "network.h"

namespace gorvel::network {

// Resets the connection, and drops what has not been sent.
void closeAbortively(SOCKET socket);
using Socket = host::UniqueResource<SOCKET, closeAbortively, -1>;

// What a watcher waits for.
enum class Watch { Nothing, Data, Connect, Close, AcceptQueued, AcceptSingle };

struct Watcher {
    Watch op = Watch::Nothing;
    host::Event event;
    bool isWoken = false;     // since it last looked at its op
    bool isInSelect = false;  // for the dump

    void wakeFor(Watch newOp) {
        op = newOp;
        isWoken = true;
        event.set();
    }
};

struct SocketState {
    ConnectionStatus status = ConnectionStatus::Unconnected;
    bool isWritable = false;
    bool isReadable = false;
    bool isBoundForUdp = false;
};

constexpr SocketState NewlyConnected{.status = ConnectionStatus::Connected, .isWritable = true};

struct PendingAccept {
    Socket socket;
    sockaddr_in peer;
};

struct SocketRecord {
    SocketType type = SocketType::Tcp;
    int32_t semaphoreIndex = 0;

    host::Lock lock;
    Socket socket;  // none once it is closed
    SocketState state;
    int32_t lastError = 0;
    sockaddr_in peer{};                         // for UDP, the target or the last sender
    std::vector<PendingAccept> pendingAccepts;  // oldest first
    Watcher reader;
    Watcher writer;
    bool isClosePending = false;  // tells the watchers to end

    // A stream may break off inside a word. These are the start of one that the image has not been given, and
    // the end of one that it has been told is sent.
    std::string undelivered;
    std::string unsent;
};

sockaddr_in socketAddressOf(Endpoint endpoint);
inline sockaddr* generic(sockaddr_in* address) { return reinterpret_cast<sockaddr*>(address); }
inline bool wouldBlock() { return WSAGetLastError() == WSAEWOULDBLOCK; }

template <class T>
bool setOption(SOCKET socket, int level, int option, const T& value) {
    return setsockopt(socket, level, option, reinterpret_cast<const char*>(&value), sizeof value) == 0;
}

// Makes it send at once, and never block.
void prepareSocket(SOCKET socket);

// ---- For a caller that holds the lock

// Keeps the thread's last socket error for the image. Answers false.
bool noteError(SocketRecord& record);
// Answers false if the end of a word is still waiting for room.
bool sendRestOfWord(SocketRecord& record);
// Closes the socket in good order, or leaves it to a watcher to finish that.
bool closeGracefully(SocketRecord& record);

// ---- The watchers

// After a failure, one of them may be running.
bool startSocketWatchers(const std::shared_ptr<SocketRecord>& record);

}  // namespace gorvel::network
