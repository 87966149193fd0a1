// Sockets, for the programs that tests and benchmarks build.
#pragma once

#include <string>
#include <vector>

#include "tools/imagebuilder/code.h"

namespace gorvel::test {

using namespace builder;

enum Status { Unconnected, Waiting, Connected, OtherEndClosed };
inline const std::vector<uint8_t> Loopback{127, 0, 0, 1};

inline Expr ask(const std::string& name, const auto&... arguments) {
    return named("SocketPlugin", "primitiveSocket" + name, nil, arguments...);
}

// A socket of the image, with the waiting that goes with it.
struct ImageSocket {
    Expr handle;
    Expr semaphore;

    Expr status() const { return ask("ConnectionStatus", handle).orStop(); }
    void waitWhile(const Expr& condition) const {
        whileTrue(condition, [&] { semaphore.send("wait"); });
    }
    // Sets `count` to 0 at the end of the stream.
    void receive(const Expr& buffer, Variable& count) const {
        count = 0;
        whileTrue(count == 0 && status() == Connected, [&] {
            waitWhile(!ask("ReceiveDataAvailable", handle));
            count = ask("ReceiveDataBufCount", handle, buffer, 1, buffer.size()).orElse(0);
        });
    }
    void sendAll(const Expr& buffer, const Expr& count) const {
        Variable sent = 0;
        whileTrue(sent < count, [&] {
            waitWhile(!ask("SendDone", handle));
            sent += ask("SendDataBufCount", handle, buffer, sent + 1, count - sent).orStop();
        });
    }
    void echo() const {
        const Variable buffer = newObject("ByteArray", 1000);
        Variable count;
        whileTrue(status() == Connected, [&] {
            receive(buffer, count);
            sendAll(buffer, count);
        });
    }
};

}  // namespace gorvel::test
