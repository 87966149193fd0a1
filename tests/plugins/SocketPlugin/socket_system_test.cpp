// Images on the real program, talking to Linux programs and sockets on loopback.
#include <arpa/inet.h>
#include <unistd.h>

#include <list>
#include <random>

#include "tests/plugins/SocketPlugin/image_socket.h"
#include "tests/support/wine/image_test.h"
#include "tests/win32/messages.h"

namespace gorvel::test {
namespace {

// Owns its descriptor and closes it at the end. It can be neither copied nor moved, so collections
// of it are lists that build it in place.
class LinuxSocket {
public:
    // SOCK_CLOEXEC keeps programs that the test starts from inheriting the descriptor, which would
    // hold the connection open after close().
    LinuxSocket(int type, int64_t port) : socket_(socket(AF_INET, type | SOCK_CLOEXEC, 0)) {
        const timeval limit{std::chrono::duration_cast<std::chrono::seconds>(GenerousLimit).count(), 0};
        // With the limit a missing answer ends recv() with an error, so the test fails instead of
        // hanging.
        setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        const sockaddr_in address{AF_INET, htons(port), {htonl(INADDR_LOOPBACK)}, {}};
        // For a datagram socket this sends nothing; it sets where send() goes and whose datagrams
        // are received.
        EXPECT_EQ(connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    LinuxSocket(const LinuxSocket&) = delete;
    ~LinuxSocket() { close(socket_); }

    void send(const std::string& bytes) const {
        // Without MSG_NOSIGNAL, sending to a closed connection could end the test program with
        // SIGPIPE.
        EXPECT_EQ(::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL), std::ssize(bytes));
    }
    std::string receive(size_t count) const {
        std::string bytes(count, '\0');
        // On a stream this waits until `count` bytes are there or the stream ends. On a datagram
        // socket it takes one datagram, however short. An error gives an empty string.
        bytes.resize(std::max<ssize_t>(recv(socket_, bytes.data(), count, MSG_WAITALL), 0));
        return bytes;
    }
    // Waits for the end of the stream.
    bool wasReset() const {
        char byte = 0;
        // An orderly end gives 0. Running into the time limit gives -1 with another errno, so
        // neither counts as a reset.
        return recv(socket_, &byte, 1, 0) < 0 && errno == ECONNRESET;
    }
    void resetWhenClosed() const {
        const linger none{1, 0};
        setsockopt(socket_, SOL_SOCKET, SO_LINGER, &none, sizeof none);
    }

private:
    int socket_;
};

// The same seed gives the same bytes, so a test can make the expected data again instead of
// keeping it.
std::string noise(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    std::ranges::generate(bytes, std::mt19937{seed});
    return bytes;
}

struct Network : ImageTest {
    // For the image: its first socket.
    Expr create(int type) const {
        // Lookups will signal `changed` too, the semaphore that the socket gets below, so the
        // image has one place to wait.
        named("SocketPlugin", "primitiveInitializeNetwork", nil, changed.index).orStop();
        return ask("Create", 0, type, 0, 0, changed.index).orStop();
    }

    const ExternalSemaphore changed = image.addExternalSemaphore();
};

TEST_F(Network, CurlFetchesFromAnImageThoughItReadsSlowly) {
    const std::string body = noise(100'000, 1);
    // 300 copies of 100,000 bytes make 30 MB, about a second at curl's limit. That is more than
    // the buffers between can be expected to hold, so sendAll() has to wait for room.
    constexpr int Copies = 300;
    const std::string head =
        "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size() * Copies) + "\r\n\r\n";
    WindowsProcess process = start([&] {
        const Variable handle = create(0);
        const ImageSocket socket{handle, changed.semaphore};
        ask("ListenOnPort", handle, 0).orStop();
        // Listening on port 0 lets the system choose, so the test learns the port from this first
        // report.
        report(ask("LocalPort", handle));
        socket.waitWhile(socket.status() == Waiting);
        const Variable request = newObject("String", 1000);
        Variable count;
        socket.receive(request, count);
        // The 9 characters are "GET /page", the start of the request line.
        report(request.send("copyFrom:to:", 1, 9));
        socket.sendAll(head, head.size());
        forRange(1, Copies, [&](Expr) { socket.sendAll(body, body.size()); });
        ask("CloseConnection", handle).orStop();
    });
    const std::string url = "http://127.0.0.1:" + std::to_string(awaitReport(process, 0).integer()) + "/page";
    // The option --noproxy with a star keeps proxy settings of the environment from diverting the
    // request.
    const std::string fetched = runTool({"curl", "--silent", "--noproxy", "*", "--limit-rate", "30M", url});

    ASSERT_EQ(fetched.size(), body.size() * Copies);
    // Comparing copy by copy lets a failure name the first bad copy instead of printing megabytes.
    for (int copy = 0; copy < Copies; ++copy)
        ASSERT_EQ(fetched.compare(copy * body.size(), body.size(), body), 0) << copy;
    EXPECT_EQ(finish(process).at(1), "GET /page");
}

TEST_F(Network, AnImageFetchesFromAWebServerThatItHasLookedUp) {
    const std::string body = noise(300'000, 2);
    writeFile(gorvel / "page", body);
    // With -u Python does not buffer its output, so the greeting comes through the pipe at once.
    // Port 0 again means any free port.
    Process server{{"python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", "0"},
                   {.directory = gorvel.directory()}};
    const std::string greeting = server.readLine();
    // The greeting has the form "... port 40001 ...". Skipping the 5 characters of "port " leaves
    // stoi() at the number, and it stops at the first character that is no digit.
    const int port = std::stoi(greeting.substr(greeting.find("port ") + 5));

    reportOf([&] {
        const Variable handle = create(0);
        const ImageSocket socket{handle, changed.semaphore};
        named("SocketPlugin", "primitiveResolverStartNameLookup", nil, "localhost").orStop();
        // Waits for the lookup, whose signal comes to the semaphore given to
        // primitiveInitializeNetwork.
        socket.semaphore.send("wait");
        ask("ConnectToPort", handle, named("SocketPlugin", "primitiveResolverNameLookupResult"), port)
            .orStop();
        socket.waitWhile(socket.status() == Waiting);
        // The empty line ends the request. Under HTTP/1.0 the server closes the connection after
        // its answer, which is what ends the loop below.
        const Variable request = "GET /page HTTP/1.0\r\n\r\n";
        socket.sendAll(request, request.size());

        const Variable file = named("FilePlugin", "primitiveFileOpen", nil, "answer", true).orStop();
        const Variable buffer = newObject("ByteArray", 4096);
        Variable count;
        whileTrue(socket.status() == Connected, [&] {
            socket.receive(buffer, count);
            // The last round finds the end of the stream, so `count` is 0 and nothing is added to
            // the file.
            named("FilePlugin", "primitiveFileWrite", nil, file, buffer, 1, count).orStop();
        });
    });
    const std::string answer = readTextFile(gorvel / "answer");
    EXPECT_TRUE(answer.starts_with("HTTP/1.0 200"));
    EXPECT_TRUE(answer.ends_with("\r\n\r\n" + body));
}

TEST_F(Network, AnImageEchoesDatagramsAndTheMenuDumpsItsSocket) {
    constexpr int DumpNetworkState = 64;
    launch.arguments = {"test.image"};
    WindowsProcess process = start([&] {
        const Variable handle = create(1);
        ask("ListenOnPort", handle, 0).orStop();
        report(ask("LocalPort", handle));
        ImageSocket{handle, changed.semaphore}.echo();
    });
    const int64_t port = awaitReport(process, 0).integer();
    // Each round has a new client and so a new port, which the echo must follow. The 1000 bytes
    // just fill the buffer of echo(), and the shorter datagram after them would show any
    // leftovers.
    for (const size_t size : {1, 1000, 77}) {
        const LinuxSocket client{SOCK_DGRAM, port};
        client.send(noise(size, size));
        // Asking for more than was sent would reveal an echo that is too long.
        EXPECT_EQ(client.receive(2000), noise(size, size));
    }
    process.post(process.waitForWindow("Gorvel!"), SystemCommandMessage, DumpNetworkState);
    process.waitForLine("[bound for udp]");
}

TEST_F(Network, ARefusedPortAndAResetReachTheImage) {
    WindowsProcess process = start([&] {
        const Variable handle = create(0);
        const ImageSocket socket{handle, changed.semaphore};
        ask("ListenOnPort", handle, 0).orStop();
        const Variable port = ask("LocalPort", handle);
        report(port);
        socket.waitWhile(socket.status() == Waiting);

        // With its one connection made, the port refuses others.
        const Variable second = create(0);
        ask("ConnectToPort", second, Loopback, port).orStop();
        // The attempt is settled once it is no longer Waiting; a refusal leaves the socket
        // Unconnected.
        socket.waitWhile(ask("ConnectionStatus", second) == Waiting);
        report(ask("ConnectionStatus", second));

        socket.echo();
        // After the reset echo() returns. The failed send is not stopped by orStop(), so that its
        // failure can be reported.
        report(newArrayOf({socket.status(), ask("SendDataBufCount", handle, "x", 1, 1)}));
    });
    {
        const LinuxSocket client{SOCK_STREAM, awaitReport(process, 0).integer()};
        // The client must stay connected until the refusal has been reported; it is closed with a
        // reset at the end of this block.
        EXPECT_EQ(awaitReport(process, 1), Unconnected);
        client.resetWhenClosed();
    }
    EXPECT_EQ(finish(process).at(2), arrayOf({OtherEndClosed, failure}));
}

TEST_F(Network, OnlyAGracefulCloseSparesThePeerAReset) {
    WindowsProcess process = start([&] {
        const Variable listener = create(0);
        ask("ListenOnPortBacklog", listener, 0, 1).orStop();
        const auto awaitClient = [&] {
            // The report is the client's cue to connect. One client comes for each report, so the
            // order of accepting is the order of `clients`.
            report(ask("LocalPort", listener));
            ImageSocket{listener, changed.semaphore}.waitWhile(ask("ConnectionStatus", listener) == Waiting);
        };
        // The empty ending leaves the accepted connection as it is until the program ends.
        for (const char* ending : {"CloseConnection", "AbortConnection", "Destroy", ""}) {
            awaitClient();
            const Variable handle = ask("Accept", listener, 0, 0, 0).orStop();
            if (*ending != '\0') ask(ending, handle).orStop();
        }
        // The last socket, and a connection that was never taken, end with the program.
        awaitClient();
    });
    std::list<LinuxSocket> clients;
    // Five reports come: four from the loop and one from the last call of awaitClient().
    for (size_t i = 0; i < 5; ++i) clients.emplace_back(SOCK_STREAM, awaitReport(process, i).integer());
    std::vector<bool> resets;
    for (const LinuxSocket& client : clients) resets.push_back(client.wasReset());
    // In order: closed, aborted, destroyed, left open, never accepted.
    EXPECT_EQ(resets, (std::vector{false, true, true, true, true}));
    finish(process);
}

TEST_F(Network, TwoHundredConnectionsEchoTheirOwnDataAndLeaveNothingBehind) {
    constexpr int Count = 200;
    constexpr size_t Size = 5000;
    Literals semaphores;
    // Each connection has its own external semaphore, so a signal wakes just the process that
    // serves it.
    for (int i = 0; i < Count; ++i) semaphores.push_back(image.addExternalSemaphore().semaphore);

    WindowsProcess process = start([&] {
        const Variable listener = create(0);
        // The backlog has room for the clients to connect before the image has accepted any.
        ask("ListenOnPortBacklog", listener, 0, Count).orStop();
        report(ask("LocalPort", listener));
        // Each call of this block has its own `handle` and `semaphore`, which the forked process
        // goes on using while the loop accepts the next connection.
        const Variable serve = block([](Expr handle, Expr semaphore) {
            block([&] {
                ImageSocket{handle, semaphore}.echo();
                ask("Destroy", handle).orStop();
            }).send("fork");
        });
        forRange(1, Count, [&](Expr number) {
            ImageSocket{listener, changed.semaphore}.waitWhile(ask("ConnectionStatus", listener) == Waiting);
            // External semaphores are numbered in the order they were added, and `changed` was the
            // first. So connection 1 gets index changed.index + 1, which belongs to element 1 of
            // the array.
            serve(ask("Accept", listener, 0, 0, number + changed.index).orStop(),
                  Expr{arrayOf(semaphores)}.at(number));
        });
        // Nothing signals this new semaphore, so the image stays alive while its threads and
        // handles are counted.
        newSemaphore().send("wait");
    });
    const int64_t port = awaitReport(process, 0).integer();
    // The base for the comparison at the end, taken while the image listens and no client has
    // connected.
    const int threads = process.threadCount();
    const int handles = process.handleCount();

    std::list<LinuxSocket> clients;
    for (int i = 0; i < Count; ++i) clients.emplace_back(SOCK_STREAM, port).send(noise(Size, i));
    for (int i = 0; const LinuxSocket& client : clients)
        ASSERT_TRUE(client.receive(Size) == noise(Size, i++)) << i;
    // Two threads or more for each connection, so the fall that is awaited below is a real one.
    EXPECT_GE(process.threadCount(), 2 * Count);

    // Closing the clients ends each echo(), after which the image destroys the socket.
    clients.clear();
    // Wine opens a handle of its own at the first select of a thread, and the listener's watcher may not have
    // come to that when it was counted.
    EXPECT_TRUE(eventually([&] {
        return process.threadCount() <= threads && process.handleCount() <= handles + 1;
    })) << process.threadCount() - threads
        << " threads, " << process.handleCount() - handles << " handles";
}

}  // namespace
}  // namespace gorvel::test
