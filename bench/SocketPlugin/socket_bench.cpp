// An image that sends or receives a long stream on loopback, beside a plain loop under the same Wine.
#include <arpa/inet.h>
#include <unistd.h>

#include <thread>

#include "bench/harness/image_time.h"
#include "bench/harness/suite.h"
#include "tests/plugins/SocketPlugin/image_socket.h"

namespace gorvel::bench {
namespace {

using namespace test;

// Compares an image's socket loop with a plain Windows program, each moving 65536 * 8192 =
// 536,870,912 bytes. Both talk to a FarEnd, a native thread in this process that takes the
// opposite role: it drains when the client sends and feeds when it receives. A new FarEnd serves
// each measure and must outlive its client.
constexpr int BlockSize = 1 << 16;
constexpr int BlockCount = 1 << 13;

// Takes one connection, and drains it or feeds it the whole stream.
class FarEnd {
public:
    explicit FarEnd(bool drains) {
        // Port 0 lets the system choose a free one, which getsockname then reads back. The socket
        // listens before the constructor returns, so a client can connect at once.
        sockaddr_in address{AF_INET, 0, {htonl(INADDR_LOOPBACK)}, {}};
        socklen_t size = sizeof address;
        auto* const generic = reinterpret_cast<sockaddr*>(&address);
        if (bind(listener_, generic, size) != 0 || listen(listener_, 1) != 0 ||
            getsockname(listener_, generic, &size) != 0)
            throw std::runtime_error{"cannot listen"};
        port_ = ntohs(address.sin_port);
        thread_ = std::thread{serve, listener_, drains};
    }
    ~FarEnd() {
        // If no client ever came, this wakes the thread from accept, so that join can return. The
        // listener is closed after the join, when the thread no longer uses it.
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }

    int port() const { return port_; }

private:
    static void serve(int listener, bool drains) {
        const int stream = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        std::vector<char> block(BlockSize);
        // MSG_NOSIGNAL turns a client that has left into an error instead of a signal that would
        // end the process. After feeding, the thread reads until the client closes, so the stream
        // stays open while the client is still receiving.
        for (int left = drains ? 0 : BlockCount; left > 0; --left)
            send(stream, block.data(), block.size(), MSG_NOSIGNAL);
        while (recv(stream, block.data(), block.size(), 0) > 0) continue;
        close(stream);
    }

    int listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int port_ = 0;
    std::thread thread_;
};

double plainLoop(bool sends) {
    const FarEnd farEnd{sends};
    return reportedBy({"wine", windowsProgram("plain_socket_loop.exe"), sends ? "send" : "receive",
                       std::to_string(farEnd.port()), std::to_string(BlockSize),
                       std::to_string(BlockCount)})();
}

double imageLoop(bool sends) {
    const FarEnd farEnd{sends};
    Image image;
    const ExternalSemaphore changed = image.addExternalSemaphore();
    image.main([&] {
        named("SocketPlugin", "primitiveInitializeNetwork", nil, 0).orStop();
        const Variable handle = ask("Create", 0, 0, 0, 0, changed.index).orStop();
        const ImageSocket socket{handle, changed.semaphore};
        ask("ConnectToPort", handle, Loopback, farEnd.port()).orStop();
        // The connection is completed after the primitive returns, so the image waits until the
        // status is no longer Waiting, outside the timed part.
        socket.waitWhile(socket.status() == Waiting);

        const Variable block = newObject("ByteArray", BlockSize);
        Variable left = BlockSize * BlockCount;
        Variable count = BlockSize;
        reportTimeOf([&] {
            whileTrue(left > 0, [&] {
                // The direction is known while the image is being built, so its loop holds just
                // one of the two calls.
                sends ? socket.sendAll(block, count) : socket.receive(block, count);
                // A count of zero would leave the remainder unchanged and the loop without an end.
                ifTrue(count == 0, [] { stop("the stream has ended"); });
                left -= count;
            });
        });
    });
    return secondsReportedBy(image);
}

}  // namespace

// A speed of at least 0.7 lets the image take up to 1 / 0.7, or about 1.43, times as long as the
// plain loop.
void declareBenchmarks(Suite& suite) {
    suite.useTestbed();
    for (const bool sends : {true, false})
        suite.add({sends ? "socket/send 512 MB" : "socket/receive 512 MB", [=] { return imageLoop(sends); },
                   "plain loop", [=] { return plainLoop(sends); }, timesFaster(0.7)});
}

}  // namespace gorvel::bench
