// The two threads of a socket, which wait for what the image must not, and then signal its semaphore.
//
// A watcher reports once and goes to sleep, until it is woken with something new to watch for.
#include <mutex>

#include "gorvel/win32/output.h"
#include "socket_record.h"
#include "system_calls.h"

namespace gorvel::network {
namespace {

constexpr long SelectSeconds = 1000;
// With stacks of the program's size, 200 sockets would take 800 MB of a 32-bit address space.
constexpr size_t StackSize = size_t{256} << 10;

enum class Readiness { Ready, Error, TimedOut, CannotWait };
enum class Next { Sleep, WatchAgain };

// ---- The read watcher

// No socket if that fails.
PendingAccept acceptConnection(SocketRecord& record) {
    sockaddr_in peer{};
    int size = sizeof peer;
    Socket socket{systemCalls.accept(record.socket.get(), generic(&peer), &size)};
    if (!socket) noteError(record);
    return {std::move(socket), peer};
}

void queueConnection(SocketRecord& record) {
    PendingAccept connection = acceptConnection(record);
    if (!connection.socket) return;
    record.pendingAccepts.push_back(std::move(connection));
    record.state = {.status = ConnectionStatus::Connected};
}

// After a failure the socket listens on.
void adoptConnection(SocketRecord& record) {
    PendingAccept connection = acceptConnection(record);
    if (!connection.socket) return;
    prepareSocket(connection.socket.get());
    record.socket = std::move(connection.socket);
    record.state = NewlyConnected;
    record.reader.op = record.writer.op = Watch::Data;
}

// It was lingering that held the close up. Without it, the system sends what is left in the background.
void finishClose(SocketRecord& record) {
    setOption(record.socket.get(), SOL_SOCKET, SO_LINGER, linger{});
    closeGracefully(record);
}

Next onReadable(SocketRecord& record, Readiness) {
    switch (record.reader.op) {
    case Watch::Data: record.state.isReadable = true; return Next::Sleep;
    case Watch::Close: finishClose(record); return Next::Sleep;
    case Watch::AcceptQueued: queueConnection(record); return Next::WatchAgain;
    case Watch::AcceptSingle: adoptConnection(record); return Next::WatchAgain;
    default: return Next::Sleep;
    }
}

// ---- The write watcher

void onSocketError(SocketRecord& record) {
    int size = sizeof record.lastError;
    if (record.writer.op == Watch::Connect)
        record.state.status = ConnectionStatus::Unconnected;
    else
        getsockopt(record.socket.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&record.lastError),
                   &size);
    record.writer.op = Watch::Nothing;
}

Next onWritable(SocketRecord& record, Readiness readiness) {
    if (record.writer.op == Watch::Close) {
        if (readiness == Readiness::Error) record.unsent.clear();
        closeGracefully(record);
    } else if (readiness == Readiness::Error) {
        onSocketError(record);
    } else if (record.writer.op == Watch::Connect) {
        record.state = NewlyConnected;
        record.writer.op = Watch::Data;
        record.reader.wakeFor(Watch::Data);
    } else if (record.writer.op == Watch::Data) {
        if (!sendRestOfWord(record)) return Next::WatchAgain;
        record.state.isWritable = true;
    }
    return Next::Sleep;
}

// ---- Both

Readiness awaitReadiness(SOCKET socket, bool isReader) {
    fd_set wanted{1, {socket}};
    fd_set errors{1, {socket}};
    timeval limit{SelectSeconds, 0};
    const int count = isReader ? select(1, &wanted, nullptr, nullptr, &limit)
                               : select(1, nullptr, &wanted, &errors, &limit);
    if (count <= 0) return count == 0 ? Readiness::TimedOut : Readiness::CannotWait;
    return !isReader && errors.fd_count != 0 ? Readiness::Error : Readiness::Ready;
}

// Called with the lock held once, which it gives up while it waits.
Next watchOnce(SocketRecord& record, Watcher& watcher) {
    watcher.isWoken = false;
    if (watcher.op == Watch::Nothing || !record.socket) return Next::Sleep;
    const bool isReader = &watcher == &record.reader;
    const SOCKET socket = record.socket.get();

    watcher.isInSelect = true;
    record.lock.unlock();
    const Readiness readiness = awaitReadiness(socket, isReader);
    record.lock.lock();
    watcher.isInSelect = false;

    // A transfer that had to wait, and woke the watcher, may have come after what select found.
    if (readiness == Readiness::TimedOut || watcher.isWoken) return Next::WatchAgain;
    if (readiness == Readiness::CannotWait) return Next::Sleep;
    // If the socket was closed meanwhile, what select found may be true of another that now has its number.
    Next next = Next::Sleep;
    if (record.socket.get() == socket) next = (isReader ? onReadable : onWritable)(record, readiness);
    host::signalSemaphoreFromThread(record.semaphoreIndex);
    return next;
}

void watcherThread(SocketRecord& record, Watcher& watcher) {
    std::unique_lock guard{record.lock};
    while (!record.isClosePending) {
        if (watchOnce(record, watcher) == Next::WatchAgain) continue;
        while (!watcher.isWoken) {
            guard.unlock();
            watcher.event.wait();
            guard.lock();
        }
    }
}

bool startWatcher(const std::shared_ptr<SocketRecord>& record, Watcher& watcher) {
    if (!watcher.event) return false;
    const host::Thread thread{[record, &watcher] { watcherThread(*record, watcher); },
                              THREAD_PRIORITY_HIGHEST, StackSize};
    if (!thread) host::logLastSystemError("CreateThread() failed");
    return static_cast<bool>(thread);
}

}  // namespace

bool startSocketWatchers(const std::shared_ptr<SocketRecord>& record) {
    return startWatcher(record, record->reader) && startWatcher(record, record->writer);
}

}  // namespace gorvel::network
