// Making, connecting, closing and destroying sockets, and their options.
#include <atomic>

#include "tests/plugins/SocketPlugin/socket_fixture.h"

namespace gorvel::test {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

struct Connections : SocketTest {};
GORVEL_RUN_BOTH_WAYS(Connections);

// How often the replaced system call has yet to fail.
std::atomic<int> failuresLeft;

TEST_P(Connections, AClientKnowsBothEndsAndClosesInGoodOrder) {
    const auto [socket, peer] = connectedPair();
    EXPECT_EQ(ask("SendDone", socket), true);
    EXPECT_EQ(ask("ReceiveDataAvailable", socket), false);
    EXPECT_EQ(ask("LocalAddress", socket), Loopback);
    EXPECT_EQ(ask("RemoteAddress", socket), Loopback);
    EXPECT_EQ(ask("RemotePort", socket), peer.port());

    send(socket, "bye", 1, 3);
    EXPECT_EQ(ask("CloseConnection", socket), 7);
    // What was sent before the close still arrives.
    EXPECT_EQ(peer.receive(), "bye");
    EXPECT_EQ(ask("ConnectionStatus", socket), Unconnected);
    EXPECT_EQ(ask("RemotePort", socket), 0);
    // The handle still counts, but the system's socket behind it is gone, so a second close fails
    // and is recorded.
    EXPECT_EQ(ask("CloseConnection", socket), failure);
    EXPECT_EQ(ask("Error", socket), WSAENOTSOCK);
}

TEST_P(Connections, ASessionEndsWithTheModule) {
    const Handle old = create();
    ASSERT_TRUE(unloadModule("SocketPlugin"));
    // Sockets can be made only once the network is initialized again, and the handle of the old
    // session stays refused in the new one.
    EXPECT_EQ(create(), failure);
    call("primitiveInitializeNetwork", nil, 0);
    EXPECT_NE(create(), failure);
    EXPECT_EQ(ask("ConnectionStatus", old), failure);
}

TEST_P(Connections, ARefusedConnectionShowsOnlyAsUnconnected) {
    const Peer deaf;
    const Handle socket = create();
    // Connecting only begins here and answers its receiver; the refusal comes later and shows in
    // the state, not as an error.
    ASSERT_EQ(ask("ConnectToPort", socket, Loopback, deaf.port()), 7);
    EXPECT_TRUE(reaches(socket, Unconnected));
    EXPECT_EQ(ask("Error", socket), 0);
}

TEST_P(Connections, ASingleListenerBecomesItsConnectionEvenAfterAFailedAccept) {
    failuresLeft = 1;
    replaceSystemCall(network::systemCalls.accept, [](auto... arguments) {
        // The first call finds 1 and fails, leaving 0; the second finds 0 and reaches the real
        // accept, as do later ones, since the count only sinks further.
        return failuresLeft-- > 0 ? SOCKET(failWith(WSAECONNRESET)) : accept(arguments...);
    });
    const Handle socket = create();
    ASSERT_EQ(ask("ListenWithOrWithoutBacklog", socket, 0), 7);
    EXPECT_EQ(ask("ConnectionStatus", socket), Waiting);
    const int64_t port = ask("LocalPort", socket).integer();
    const Peer peer;
    ASSERT_TRUE(peer.connectTo(port));

    ASSERT_TRUE(reaches(socket, Connected));
    // The error of the first accept stays on record although the second one succeeded.
    EXPECT_EQ(ask("Error", socket), WSAECONNRESET);
    EXPECT_EQ(ask("SendDone", socket), true);
    EXPECT_EQ(receive(socket, "....", 1, 4), 0) << "it must not block";
    peer.send("x");
    EXPECT_TRUE(hasData(socket));
    // The listening socket has given way to the connection, so the port takes no further caller.
    EXPECT_FALSE(Peer{}.connectTo(port));
}

TEST_P(Connections, ABacklogIsHandedOutNewestFirstAndDroppedWhenTheListenerCloses) {
    const Handle listener = create();
    ASSERT_EQ(ask("ListenWithOrWithoutBacklog", listener, 0, 8), 7);
    const auto accept = [&] { return ask("Accept", listener, 0, 0, changed.index); };
    EXPECT_EQ(accept(), failure);
    const Peer peers[3];
    for (const Peer& peer : peers) ASSERT_TRUE(peer.connectTo(ask("LocalPort", listener).integer()));
    // Connections are accepted in the background, so the test waits until all three are queued;
    // otherwise the newest would not be certain.
    ASSERT_TRUE(signalled([] { return dump().find("Pending accepts: 3") != std::string::npos; }));

    for (const int index : {2, 1, 0}) {
        // The listener reads as connected while connections wait in its queue, and as waiting
        // again once the last is taken.
        EXPECT_EQ(ask("ConnectionStatus", listener), Connected);
        const Handle socket = accept();
        EXPECT_EQ(ask("RemotePort", socket), peers[index].port());
        EXPECT_EQ(ask("SendDone", socket), true);
    }
    EXPECT_EQ(ask("ConnectionStatus", listener), Waiting);

    const Peer late;
    ASSERT_TRUE(late.connectTo(ask("LocalPort", listener).integer()));
    ASSERT_TRUE(reaches(listener, Connected));
    ask("CloseConnection", listener);
    // The empty answer tells that the connection was ended without having been handed out.
    EXPECT_EQ(late.receive(), "");
    EXPECT_EQ(accept(), failure);
}

TEST_P(Connections, AFailedBindIsRecorded) {
    const Handle socket = create();
    ASSERT_EQ(ask("ListenOnPort", socket, 0), 7);
    // The first call bound the socket, and Winsock refuses to bind it twice with WSAEINVAL.
    EXPECT_EQ(ask("ListenOnPortBacklog", socket, 0, 4), failure);
    EXPECT_EQ(ask("Error", socket), WSAEINVAL);
}

TEST_P(Connections, ACloseThatWouldBlockIsFinishedByTheWatcher) {
    failuresLeft = 1;
    network::systemCalls.closeSocket = [](SOCKET socket) WINAPI {
        return failuresLeft-- > 0 ? failWith(WSAEWOULDBLOCK) : closesocket(socket);
    };
    const auto [socket, peer] = connectedPair();
    EXPECT_EQ(ask("CloseConnection", socket), 7);
    EXPECT_EQ(ask("ConnectionStatus", socket), ThisEndClosed);
    EXPECT_EQ(receive(socket, "....", 1, 4), 0);
    // Ending the peer's sending wakes the watcher, whose closeSocket is the second call and goes
    // through.
    shutdown(peer.get(), 1);
    EXPECT_TRUE(reaches(socket, Unconnected));
    EXPECT_EQ(peer.receive(), "");
}

TEST_P(Connections, ASocketWhoseWatchersCannotStartLeavesNothingBehind) {
    // The first socket brings in whatever the network keeps running, so that the counts below
    // include it.
    ASSERT_NE(create(), failure);
    const std::string sockets = dump();
    const int threads = threadCount();
    const int handles = handleCount();
    // With an allowance of 0 the first watcher cannot start; with 1 it runs and the second cannot,
    // so the first has to be wound up as well.
    for (const int allowance : {0, 1}) {
        const ThreadShortage shortage{allowance};
        EXPECT_THAT(printedBy([&] { EXPECT_EQ(create(), failure); }), StartsWith("CreateThread() failed"));
    }
    // Threads take a moment to end, and others may end meanwhile, hence at most and not exactly.
    EXPECT_TRUE(eventually([&] { return threadCount() <= threads && handleCount() <= handles; }));
    EXPECT_EQ(dump(), sockets);
}

TEST_P(Connections, ForgedStaleAndDestroyedHandlesAreRefusedByEveryPrimitive) {
    const Handle destroyed = create();
    // The copy is taken first because Destroy clears the third word of the handle itself; the copy
    // keeps the old words and must be refused too.
    const Literal copy = destroyed.literal();
    EXPECT_EQ(ask("Destroy", destroyed), 7);
    EXPECT_EQ(destroyed.body<uint32_t>()[2], 0U);
    const Handle live = create(Udp);
    const auto words = live.elements<uint32_t>();
    ASSERT_EQ(words[1], uint32_t{Udp});

    const std::pair<const char*, Literals> calls[] = {{"Destroy", {}},
                                                      {"ConnectionStatus", {}},
                                                      {"Error", {}},
                                                      {"LocalAddress", {}},
                                                      {"LocalPort", {}},
                                                      {"RemoteAddress", {}},
                                                      {"RemotePort", {}},
                                                      {"ConnectToPort", {Loopback, 9}},
                                                      {"ListenOnPort", {0}},
                                                      {"ListenOnPortBacklog", {0, 1}},
                                                      {"CloseConnection", {}},
                                                      {"AbortConnection", {}},
                                                      {"ReceiveDataBufCount", {"x", 1, 0}},
                                                      {"SendDataBufCount", {"x", 1, 0}},
                                                      {"ReceiveDataAvailable", {}},
                                                      {"SendDone", {}},
                                                      {"Accept", {0, 0, 0}},
                                                      {"GetOptions", {"SO_RCVBUF"}},
                                                      {"SetOptions", {"SO_RCVBUF", "1"}}};
    // A handle is 12 bytes. Besides the two dead ones there are one with a changed first word, one
    // with a changed third word, one a byte short, and the right content as an array of words
    // instead of bytes.
    for (const Literal& handle : Literals{
             destroyed, copy, byteObject("ByteArray", std::vector{words[0] + 1, words[1], words[2]}),
             byteObject("ByteArray", std::vector{words[0], words[1], words[2] + 1}), zeroBytes(11), words}) {
        // operands is a copy, since receiver and handle are inserted afresh for every handle.
        for (auto [name, operands] : calls) {
            operands.insert(operands.begin(), {nil, handle});
            EXPECT_EQ(callWith("primitiveSocket" + std::string{name}, operands), failure)
                << name << " " << handle;
        }
    }
    // None of the refused calls may have touched the real socket.
    EXPECT_EQ(ask("ConnectionStatus", live), Connected);
}

TEST_P(Connections, WhatIsNotOfferedFails) {
    const Handle socket = create(Udp);
    EXPECT_EQ(ask("Create", 0, 2, 0, 0, 0), failure);
    EXPECT_EQ(ask("Create", 0, Tcp, nil, 0, 0), failure);
    EXPECT_EQ(ask("ConnectToPort", socket, zeroBytes(5), 9), failure);
    EXPECT_EQ(ask("Create3Semaphores", 0, Tcp, 0, 0, 1, 2, 3), failure);
    EXPECT_EQ(ask("ReceiveUDPDataBufCount", socket, "x", 1, 1), failure);
    EXPECT_EQ(ask("SendUDPDataBufCount", socket, "x", Loopback, 9, 1, 1), failure);
}

TEST_P(Connections, OptionsReachTheSystemUnderTheirRightNumbers) {
    const Handle socket = create(Udp);
    EXPECT_EQ(ask("GetOptions", socket, "SO_REUSEADDR"), arrayOf({0, 1}));
    for (const auto& [name, value] :
         {std::pair{"SO_RCVBUF", 8192}, {"SO_BROADCAST", 1}, {"IP_MULTICAST_TTL", 9}}) {
        // The number is sent as text: the blank before it is skipped and the x after it ends it,
        // so " 8192x" sets 8192.
        EXPECT_EQ(ask("SetOptions", socket, name, " " + std::to_string(value) + "x"), arrayOf({0, 0}));
        EXPECT_EQ(ask("GetOptions", socket, name), arrayOf({0, value})) << name;
    }

    // Four bytes for the group are followed by four for the local interface, the layout of
    // ip_mreq.
    const std::vector<uint8_t> groupOnLoopback{239, 1, 2, 3, 127, 0, 0, 1};
    EXPECT_EQ(ask("SetOptions", socket, "IP_DROP_MEMBERSHIP", groupOnLoopback), failure);
    EXPECT_EQ(ask("SetOptions", socket, "IP_ADD_MEMBERSHIP", groupOnLoopback), arrayOf({0, 0}));
    EXPECT_EQ(ask("SetOptions", socket, "IP_DROP_MEMBERSHIP", groupOnLoopback), arrayOf({0, 0}));

    // Six bytes break off within the interface address.
    EXPECT_EQ(ask("SetOptions", socket, "IP_ADD_MEMBERSHIP", std::span{groupOnLoopback}.first(6)), failure);
    EXPECT_EQ(ask("SetOptions", socket, "SO_RCVBUF", std::string(256, '0')), failure);
    EXPECT_EQ(ask("GetOptions", socket, "IP_ADD_MEMBERSHIP"), failure);
    // A name must match to its last letter.
    EXPECT_EQ(ask("GetOptions", socket, "SO_RCVBU"), failure);
}

TEST_P(Connections, TheDumpShowsTheNewestSocketFirst) {
    create(Tcp);
    const Handle socket = create(Udp);
    ask("ListenOnPort", socket, 0);
    // The watchers take a moment to settle.
    const auto expected = testing::AllOf(
        StartsWith("### Socket ["),
        HasSubstr("\tType: 1\n\tState: 50002 [writable] [bound for udp]\n\tError: 0\n\tSema: " +
                  std::to_string(changed.index) +
                  "\n\tPending accepts: 0\n\tRead Watcher Op: 1\n\tWrite Watcher Op: 1\n"
                  "\tClose pending: 0\n\tIn read select: 1\n\tIn write select: 0\n### Socket ["));
    // The pattern runs up to the heading of the older socket, so that has to follow directly. On
    // failure a fresh dump is printed, which may differ from the ones compared.
    EXPECT_TRUE(eventually([&] { return testing::Value(dump(), expected); })) << dump();
}

}  // namespace
}  // namespace gorvel::test
