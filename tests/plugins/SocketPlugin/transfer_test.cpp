// Receiving and sending.
#include <atomic>
#include <future>
#include <random>

#include "tests/plugins/SocketPlugin/socket_fixture.h"

namespace gorvel::test {
namespace {

// How many more bytes the replaced send takes before it would block.
std::atomic<int> room;

struct Transfers : SocketTest {
    // Replaces send by one that takes `bytes` more bytes in total and then answers as a full
    // non-blocking socket does. With room for 5, a send of 16 takes 5 and the next one would
    // block. A test can set `room` again later to let more through.
    static void limitSending(int bytes) {
        room = bytes;
        network::systemCalls.send = [](SOCKET socket, const char* data, int count, int flags) WINAPI {
            count = std::min(count, room.load());
            room -= count;
            return count > 0 ? ::send(socket, data, count, flags) : failWith(WSAEWOULDBLOCK);
        };
    }

    // Lets the bytes arrive at a socket that has been read empty.
    void deliver(const Peer& peer, std::string_view bytes, const Handle& socket) const {
        // A receive that finds nothing turns ReceiveDataAvailable off. Without it hasData() could
        // be true from earlier data, before these bytes have arrived.
        ASSERT_EQ(receive(socket, zeroWords(1), 1, 1), 0);
        peer.send(bytes);
        ASSERT_TRUE(hasData(socket));
    }
};
GORVEL_RUN_BOTH_WAYS(Transfers);

// Four bytes make a word, so "abcdefgh" is an object of two words.
Literal wordsOf(std::string_view bytes) { return wordObject("WordArray", bytes); }

TEST_P(Transfers, DataStaysAvailableUntilAReceiveFindsNone) {
    const auto [socket, peer] = connectedPair();
    const Handle buffer = make("......");
    deliver(peer, "abc", socket);
    // The buffer has 6 elements. These ranges start before the first, have a negative count, end
    // at 5 + 3 - 1 = 7, or have an end beyond the largest small integer. None of them uses up the
    // waiting "abc".
    for (const auto& [start, count] : {std::pair{0, 1}, {1, -1}, {5, 3}, {2, MaxSmallInteger}}) {
        EXPECT_EQ(receive(socket, buffer, start, count), failure);
        EXPECT_EQ(send(socket, buffer, start, count), failure);
    }
    EXPECT_EQ(receive(socket, "", 1, 0), 0);
    EXPECT_EQ(send(socket, "", 1, 0), 0);

    EXPECT_EQ(receive(socket, buffer, 2, 5), 3);
    // Still true although the three bytes were the last: it takes a receive that finds nothing to
    // turn it off.
    EXPECT_EQ(ask("ReceiveDataAvailable", socket), true);
    EXPECT_EQ(receive(socket, buffer, 1, 6), 0);
    EXPECT_EQ(ask("ReceiveDataAvailable", socket), false);
    EXPECT_EQ(send(socket, buffer, 1, 5), 5);
    EXPECT_EQ(peer.receive(5), ".abc.");
}

TEST_P(Transfers, AClosedPeerEndsTheStreamWithoutAnError) {
    auto [socket, peer] = connectedPair();
    peer.close();
    // The end of the stream counts as data, so that an image waiting for data wakes up and finds
    // out by receiving 0.
    ASSERT_TRUE(hasData(socket));
    EXPECT_EQ(receive(socket, "....", 1, 4), 0);
    EXPECT_EQ(ask("ConnectionStatus", socket), OtherEndClosed);
    EXPECT_EQ(ask("Error", socket), 0);
}

TEST_P(Transfers, AnErrorFailsTheTransferAndIsRecorded) {
    auto [reset, peer] = connectedPair();
    peer.reset();
    ASSERT_TRUE(hasData(reset));
    EXPECT_EQ(send(reset, "x", 1, 1), failure);
    const Handle unconnected = create();
    EXPECT_EQ(receive(unconnected, "x", 1, 1), failure);
    for (const Handle& socket : {reset, unconnected}) {
        // A failed transfer leaves this status even on a socket that was never connected.
        EXPECT_EQ(ask("ConnectionStatus", socket), OtherEndClosed);
        EXPECT_NE(ask("Error", socket), 0);
    }
}

TEST_P(Transfers, AStalledReaderHoldsTheSenderUpAndLosesNothing) {
    const auto [socket, peer] = connectedPair();
    std::string text(1 << 18, '\0');
    std::ranges::generate(text, std::mt19937{3});
    const Handle words = make(wordsOf(text));
    const int size = static_cast<int>(words.size());

    int64_t total = 0;
    const auto sendMore = [&] {
        // `total` counts words and `text` is sent round and round: at 65536 words the offset is 0
        // again. The primitive counts from 1, hence the + 1 below.
        const int offset = static_cast<int>(total % size);
        const int64_t sent = send(socket, words, offset + 1, size - offset).integer();
        total += sent;
        return sent;
    };
    while (sendMore() > 0) continue;
    // The reader starts once a send has taken nothing, so the sender has really been held up by
    // then.
    auto reader = std::async(std::launch::async, [&] { return peer.receive(); });
    for (const int64_t goal = total + 8 * size; total < goal; sendMore())
        EXPECT_TRUE(signalled([&] { return ask("SendDone", socket).boolean(); }));
    // The peer reads to the end of the stream, so without the close reader.get() would not return.
    ask("CloseConnection", socket);

    std::string expected;
    while (std::ssize(expected) < 4 * total) expected += text;
    EXPECT_TRUE(reader.get() == expected.substr(0, 4 * total));
}

TEST_P(Transfers, AWordThatArrivesInPiecesIsKeptUntilItIsWhole) {
    const auto [socket, peer] = connectedPair();
    const Handle words = make(wordsOf("............"));
    deliver(peer, "abcdef", socket);
    // Of 6 bytes "abcd" is a word, and "ef" is kept for the next one.
    EXPECT_EQ(receive(socket, words, 1, 3), 1);
    deliver(peer, "g", socket);
    EXPECT_EQ(receive(socket, zeroWords(1), 1, 1), 0);
    deliver(peer, "hijklmno", socket);
    // Now "efg" and the 8 new bytes make 11: two words, with "mno" left over.
    EXPECT_EQ(receive(socket, words, 2, 2), 2);
    EXPECT_EQ(words, wordsOf("abcdefghijkl"));

    // What is left over can also be had as bytes.
    const Handle bytes = make("....");
    EXPECT_EQ(receive(socket, zeroWords(1), 1, 1), 0);
    EXPECT_EQ(receive(socket, bytes, 1, 1), 1);
    EXPECT_EQ(receive(socket, bytes, 2, 3), 2);
    EXPECT_EQ(bytes, "mno.");
}

TEST_P(Transfers, AReceiveThatFindsLessThanAWordIsFollowedByASignal) {
    const auto [socket, peer] = connectedPair();
    const Handle word = make(zeroWords(1));
    deliver(peer, "ab", socket);
    ASSERT_EQ(receive(socket, word, 1, 1), 0);
    // The two bytes already taken in do not count as available, or an image would go round without
    // waiting.
    ASSERT_EQ(ask("ReceiveDataAvailable", socket), false);
    peer.send("cd");
    ASSERT_TRUE(hasData(socket));
    EXPECT_EQ(receive(socket, word, 1, 1), 1);
    EXPECT_EQ(word, wordsOf("abcd"));
}

TEST_P(Transfers, AWordThatLeavesInPiecesIsSentOnceEvenAfterTheClose) {
    const auto [socket, peer] = connectedPair();
    const Handle words = make(wordsOf("abcdefghijklmnop"));
    limitSending(5);
    // Five bytes leave, "abcde". The second word has been begun, so it counts as sent and its
    // "fgh" is kept by the module.
    EXPECT_EQ(send(socket, words, 1, 4), 2);
    EXPECT_EQ(send(socket, words, 3, 2), 0);
    EXPECT_EQ(ask("SendDone", socket), false);

    // Room for the "fgh" still owed and for two bytes of the next word. No send is called before
    // the peer reads, so the module has to send the rest by itself.
    room = 3 + 2;
    EXPECT_EQ(peer.receive(8), "abcdefgh");
    ASSERT_TRUE(signalled([&] { return ask("SendDone", socket).boolean(); }));
    // Just "ij" fits, so the third word counts as sent and "kl" is owed when the socket is closed.
    EXPECT_EQ(send(socket, words, 3, 2), 1);
    EXPECT_EQ(ask("CloseConnection", socket), 7);
    EXPECT_EQ(ask("ConnectionStatus", socket), ThisEndClosed);
    room = 100;
    // The owed bytes still come before the end of the stream; "mnop" was never accepted, so it
    // does not.
    EXPECT_EQ(peer.receive(), "ijkl");
    EXPECT_TRUE(reaches(socket, Unconnected));
}

TEST_P(Transfers, DatagramsGoToWhoeverSentTheLastOne) {
    const Handle socket = create(Udp);
    ASSERT_EQ(ask("ListenOnPortBacklog", socket, 0, 4), 7);
    const Peer peers[] = {Peer{Udp}, Peer{Udp}};
    for (const Peer& peer : peers) {
        peer.connectTo(ask("LocalPort", socket).integer());
        deliver(peer, "", socket);
        // An empty datagram is received as 0 bytes and is not taken for an end, so the status
        // stays Connected. In the second round a leftover "e" would show here as 1.
        EXPECT_EQ(receive(socket, "....", 1, 4), 0);
        EXPECT_EQ(ask("ConnectionStatus", socket), Connected);

        // The odd end of a datagram does not spill into the next one.
        const Handle words = make(zeroWords(2));
        deliver(peer, "abcde", socket);
        EXPECT_EQ(receive(socket, words, 1, 2), 1);
        EXPECT_EQ(ask("RemotePort", socket), peer.port());
        EXPECT_EQ(send(socket, words, 1, 1), 1);
        EXPECT_EQ(peer.receive(4), "abcd");
    }
    // Connecting sets the destination anew: the last datagram came from the second peer, but the
    // next one goes to the first.
    EXPECT_EQ(ask("ConnectToPort", socket, Loopback, peers[0].port()), 7);
    send(socket, "x", 1, 1);
    EXPECT_EQ(peers[0].receive(1), "x");
}

}  // namespace
}  // namespace gorvel::test
