// The module's sockets on one side, and plain blocking sockets as their peers on loopback.
#pragma once

#include <gmock/gmock.h>

#include "plugins/SocketPlugin/system_calls.h"
#include "tests/support/module_test.h"
#include "tests/support/utilities/waiting.h"
#include "tests/support/windows_aids.h"

namespace gorvel::test {

// The values go to primitiveSocketCreate as they are, so their order counts: 0 is a stream and 1
// is for datagrams.
enum SocketType { Tcp, Udp };
// Compared as numbers with what primitiveSocketConnectionStatus answers, from 0 for Unconnected to
// 4 for ThisEndClosed.
enum Status { Unconnected, Waiting, Connected, OtherEndClosed, ThisEndClosed };

inline const std::vector<uint8_t> Loopback{127, 0, 0, 1};

class Peer {
public:
    explicit Peer(SocketType type = Tcp)
        : socket_(socket(AF_INET, type == Tcp ? SOCK_STREAM : SOCK_DGRAM, 0)) {
        // Port 0 lets the system choose a free port, which port() then reads back.
        const sockaddr_in address = loopbackAt(0);
        EXPECT_EQ(bind(get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    // Takes over a socket that is already connected, such as one from accept().
    explicit Peer(SOCKET accepted) : socket_(accepted) {}

    SOCKET get() const { return socket_.get(); }
    int port() const {
        sockaddr_in address{};
        int size = sizeof address;
        getsockname(get(), reinterpret_cast<sockaddr*>(&address), &size);
        return ntohs(address.sin_port);
    }

    bool connectTo(int64_t port) const {
        const sockaddr_in address = loopbackAt(port);
        return connect(get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    void send(std::string_view bytes) const {
        EXPECT_EQ(::send(get(), bytes.data(), static_cast<int>(bytes.size()), 0), std::ssize(bytes));
    }
    // Up to that many bytes or the end of the stream. Wine may show a reset as a plain end, so resets are for
    // the system tests to tell apart.
    std::string receive(size_t count = SIZE_MAX) const {
        std::string bytes;
        std::vector<char> piece(1 << 16);
        for (int got = 1; got > 0 && bytes.size() < count;) {
            // Never asks for more than is still wanted: with 3 of 5 bytes in hand it asks for 2,
            // and the rest stays in the socket.
            got =
                recv(get(), piece.data(), static_cast<int>(std::min(piece.size(), count - bytes.size())), 0);
            // An error gives -1, which as a size would be enormous. It adds nothing here and ends
            // the loop, as the end of the stream does.
            bytes.append(piece.data(), std::max(got, 0));
        }
        return bytes;
    }

    void close() { socket_.reset(); }
    void reset() {
        // Lingering for zero seconds makes the close send a reset instead of an orderly end, so
        // the option must be set before close().
        const linger none{1, 0};
        setsockopt(get(), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&none), sizeof none);
        close();
    }

private:
    static sockaddr_in loopbackAt(int64_t port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<u_short>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    // The -1 is INVALID_SOCKET, the value that means no socket.
    host::UniqueResource<SOCKET, closesocket, -1> socket_;
};

struct SocketTest : ModuleTest {
    SocketTest() : ModuleTest("SocketPlugin") {
        // The table is shared by the whole process, so replacements made by an earlier test are
        // dropped before the module is used.
        network::systemCalls = {};
        EXPECT_EQ(call("primitiveInitializeNetwork", 7, resolved.index), 7);
    }

    Handle ask(const std::string& name, const auto&... arguments) const {
        return call("primitiveSocket" + name, 7, arguments...);
    }
    // The sockets of a test share the semaphore `changed`, so a signal does not say which of them
    // has changed.
    Handle create(SocketType type = Tcp) const { return ask("Create", 0, type, 0, 0, changed.index); }
    // `start` counts from 1, and `count` and the answer are in elements of the buffer: bytes for a
    // string, words of four bytes for a word array.
    Handle receive(const Handle& socket, const Literal& buffer, int start, int count) const {
        return ask("ReceiveDataBufCount", socket, buffer, start, count);
    }
    Handle send(const Handle& socket, const Literal& buffer, int start, int count) const {
        return ask("SendDataBufCount", socket, buffer, start, count);
    }

    // Waits as an image does, so that a change without a signal is found out.
    [[nodiscard]] bool signalled(const std::function<bool()>& condition) const {
        // The condition is tried before the first wait, since the change may have come already. A
        // signal may also belong to something else, so the condition is tried again after each
        // one.
        while (!condition())
            if (!waitForSignal(changed)) return false;
        return true;
    }
    [[nodiscard]] bool reaches(const Handle& socket, Status status) const {
        return signalled([&] { return ask("ConnectionStatus", socket) == status; });
    }
    [[nodiscard]] bool hasData(const Handle& socket) const {
        return signalled([&] { return ask("ReceiveDataAvailable", socket).boolean(); });
    }

    std::pair<Handle, Peer> connectedPair() const {
        const Peer listener;
        // The system completes a connection to a listening socket by itself. The module can
        // therefore reach Connected before accept() is called, and accept() then finds the
        // connection waiting instead of blocking this thread.
        listen(listener.get(), 1);
        const Handle socket = create();
        EXPECT_EQ(ask("ConnectToPort", socket, Loopback, listener.port()), 7);
        EXPECT_TRUE(reaches(socket, Connected));
        return {socket, Peer{accept(listener.get(), nullptr, nullptr)}};
    }

    static std::string dump() {
        return printedBy([] { EXPECT_EQ(callIn("", "win32DebugPrintSocketState", 7), 7); });
    }

    // Signalled by lookups, while `changed` is for sockets. Both exist before the constructor's
    // body runs, which needs this one's index.
    TestSemaphore resolved = newSemaphore();
    TestSemaphore changed = newSemaphore();
};

// What a system call answers when it fails with that error.
inline int failWith(int error) {
    // The error is kept for each thread, so a replacement must call this on the thread that made
    // the system call.
    WSASetLastError(error);
    return SOCKET_ERROR;
}

}  // namespace gorvel::test
