#include "socket_record.h"

#include "system_calls.h"

namespace gorvel::network {

void closeAbortively(SOCKET socket) {
    setOption(socket, SOL_SOCKET, SO_LINGER, linger{.l_onoff = 1, .l_linger = 0});
    closesocket(socket);
}

sockaddr_in socketAddressOf(Endpoint endpoint) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(endpoint.port);
    address.sin_addr.s_addr = htonl(endpoint.address);
    return address;
}

void prepareSocket(SOCKET socket) {
    setOption(socket, IPPROTO_TCP, TCP_NODELAY, 1);
    u_long isNonBlocking = 1;
    ioctlsocket(socket, FIONBIO, &isNonBlocking);
}

bool noteError(SocketRecord& record) {
    record.lastError = WSAGetLastError();
    return false;
}

bool sendRestOfWord(SocketRecord& record) {
    std::string& unsent = record.unsent;
    if (unsent.empty()) return true;
    const int sent = systemCalls.send(record.socket.get(), unsent.data(), static_cast<int>(unsent.size()), 0);
    if (sent > 0) {
        unsent.erase(0, sent);
    } else if (!wouldBlock()) {
        // The connection is lost, as the next send will find.
        noteError(record);
        unsent.clear();
    }
    return unsent.empty();
}

bool closeGracefully(SocketRecord& record) {
    record.reader.op = record.writer.op = Watch::Nothing;
    const bool hasSentAll = sendRestOfWord(record);
    if (hasSentAll && systemCalls.closeSocket(record.socket.get()) == 0) {
        record.socket.release();
        record.state.status = ConnectionStatus::Unconnected;
        return true;
    }
    if (hasSentAll && !wouldBlock()) return noteError(record);

    record.state.status = ConnectionStatus::ThisEndClosed;
    (hasSentAll ? record.reader : record.writer).wakeFor(Watch::Close);
    return true;
}

}  // namespace gorvel::network
