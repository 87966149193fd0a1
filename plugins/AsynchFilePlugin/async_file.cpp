/*
 * Reads and writes files in the background, with one worker thread for each open file. A start
 * function prepares the request's buffer, sets the status to Busy and wakes the worker, which does
 * the transfer, stores Done or Error and signals the semaphore given at opening. The result
 * functions then answer from the same request. The status decides who may touch the transfer, so a
 * second one is refused while the first is Busy. Closing takes the request out of the table before
 * it stops the worker.
 */
#include "async_file.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>

#include "gorvel/handle_table.h"
#include "gorvel/win32/files.h"
#include "gorvel/win32/output.h"
#include "gorvel/win32/threads.h"

namespace gorvel::asyncfile {
namespace {

constexpr size_t MaxNameLength = 255;
constexpr DWORD PatienceMilliseconds = 5000;

enum class Status { Done, Error, Busy };

// The transfer and its buffer belong to the worker while the status is Busy, and to the interpreter
// otherwise.
struct AsyncFileRequest {
    host::FileHandle file;
    bool isWritable = false;
    // Compared with the session in the handle, so that a handle from another session does not
    // reach a file that happens to have the same id.
    uint32_t session = 0;
    int32_t semaphoreIndex = 0;

    host::Thread worker;
    host::Event requestEvent;
    std::atomic<Status> status{Status::Done};
    std::atomic<bool> isClosing{false};

    bool isReading = false;
    int32_t position = 0;
    DWORD count = 0;
    DWORD transferred = 0;
    std::unique_ptr<uint8_t[]> buffer;
    size_t capacity = 0;
};

// Never destroyed: the workers of files that were left open run until the process ends.
auto& requests = *new HandleTable<AsyncFileRequest>;

AsyncFileRequest* requestOf(const AsyncFileHandle& handle) {
    AsyncFileRequest* const request = requests.find(handle.request);
    return request && request->session == handle.session ? request : nullptr;
}

bool transfer(AsyncFileRequest& request) {
    HANDLE file = request.file.get();
    // Each transfer seeks first, so it does not depend on where the last one ended. With a count
    // of 0 only the seek is tried, and the buffer, which may be null, is not touched.
    if (!host::seekTo(file, request.position)) return false;
    if (request.count == 0) return true;
    uint8_t* const bytes = request.buffer.get();
    return request.isReading ? ReadFile(file, bytes, request.count, &request.transferred, nullptr)
                             : WriteFile(file, bytes, request.count, &request.transferred, nullptr);
}

void asyncFileWorker(AsyncFileRequest& request) {
    for (bool isLastRound = false; !isLastRound;) {
        request.requestEvent.wait();
        // Read before the status, so that a transfer that was started before the close is always seen.
        isLastRound = request.isClosing;
        // The wake-up for a close comes without a transfer if none is waiting.
        if (request.status != Status::Busy) continue;
        request.status = transfer(request) ? Status::Done : Status::Error;
        // Signalled after the status is stored, so that whoever the semaphore wakes finds the
        // result ready.
        host::signalSemaphoreFromThread(request.semaphoreIndex);
    }
}

void endWorker(AsyncFileRequest& request) {
    // Set before the event: a worker that woke and still saw false would go back to waiting, with
    // nothing more to wake it.
    request.isClosing = true;
    request.requestEvent.set();
    if (request.worker.join(PatienceMilliseconds)) return;
    host::printFormatted("Terminating async thread\n");
    TerminateThread(request.worker.get(), 0);
    // TerminateThread does not wait for the thread to end, and the caller is about to close the
    // file and free the request.
    request.worker.join(PatienceMilliseconds);
}

// Answers whether a transfer of that size can start now.
bool prepare(AsyncFileRequest& request, size_t count) {
    if (request.status == Status::Busy) return false;
    request.transferred = 0;
    if (count > request.capacity) {
        // The old contents are not needed, so they are freed before the larger buffer is
        // allocated. If that fails, the capacity becomes 0 and the last line refuses the transfer.
        // A smaller request later reuses the buffer.
        request.buffer.reset();
        request.buffer.reset(new (std::nothrow) uint8_t[count]);
        request.capacity = request.buffer ? count : 0;
    }
    return count <= request.capacity;
}

void start(AsyncFileRequest& request, bool isReading, int32_t position, size_t count) {
    request.isReading = isReading;
    request.position = position;
    request.count = static_cast<DWORD>(count);
    // The status follows the fields it hands over and precedes the event, since a worker that
    // wakes without seeing Busy ignores the call.
    request.status = Status::Busy;
    request.requestEvent.set();
}

int64_t resultOf(const AsyncFileRequest& request) {
    // Read once, because the worker may change it at any moment: with two reads, a change from
    // Busy to Done between them would be answered as a failure.
    const Status status = request.status;
    if (status == Status::Done) return request.transferred;
    return status == Status::Busy ? TransferBusy : TransferFailed;
}

}  // namespace

std::optional<AsyncFileHandle> asyncFileOpen(std::string_view name, bool writable, int32_t semaphoreIndex,
                                             uint32_t session) {
    if (name.size() > MaxNameLength) return std::nullopt;
    const uint32_t id = requests.add(std::make_unique<AsyncFileRequest>());
    if (id == 0) return std::nullopt;

    AsyncFileRequest& request = *requests.find(id);
    request.file = host::openFile(name, writable);
    request.isWritable = writable;
    request.session = session;
    request.semaphoreIndex = semaphoreIndex;
    if (request.file && request.requestEvent) {
        // Started last, as the worker uses the fields set above. It keeps this reference until it
        // ends, so the request must outlive it.
        request.worker = host::Thread{[&request] { asyncFileWorker(request); }, THREAD_PRIORITY_HIGHEST};
        if (request.worker) return AsyncFileHandle{session, id};
        host::logLastSystemError("CreateThread() failed");
    }
    requests.remove(id);
    return std::nullopt;
}

bool asyncFileClose(AsyncFileHandle& handle) {
    // An unknown or already closed handle counts as closed.
    if (!requestOf(handle)) return true;
    const auto request = requests.remove(handle.request);
    handle = {};
    endWorker(*request);
    // Released from its owner, so that the file is closed just once and the outcome can be
    // answered.
    if (CloseHandle(request->file.release())) return true;
    host::logLastSystemError("AsyncFileClose failed");
    return false;
}

bool asyncFileReadStart(const AsyncFileHandle& handle, int32_t position, size_t count) {
    AsyncFileRequest* const request = requestOf(handle);
    if (!request || !prepare(*request, count)) return false;
    start(*request, true, position, count);
    return true;
}

bool asyncFileWriteStart(const AsyncFileHandle& handle, int32_t position, std::span<const uint8_t> source) {
    AsyncFileRequest* const request = requestOf(handle);
    if (!request || !request->isWritable || !prepare(*request, source.size())) return false;
    // The transfer outlasts this call, and the caller's bytes may not, so the worker gets its own
    // copy.
    std::ranges::copy(source, request->buffer.get());
    start(*request, false, position, source.size());
    return true;
}

std::optional<int64_t> asyncFileReadResult(const AsyncFileHandle& handle, std::span<uint8_t> destination) {
    const AsyncFileRequest* const request = requestOf(handle);
    if (!request) return std::nullopt;
    // A transfer of 100 bytes with room for 40 copies and answers 40. Nothing is used up, so the
    // result can be asked for again.
    const int64_t result = std::min<int64_t>(resultOf(*request), std::ssize(destination));
    if (result > 0) std::copy_n(request->buffer.get(), result, destination.begin());
    return result;
}

std::optional<int64_t> asyncFileWriteResult(const AsyncFileHandle& handle) {
    const AsyncFileRequest* const request = requestOf(handle);
    if (!request) return std::nullopt;
    return resultOf(*request);
}

void awaitAsyncWrites() {
    // One start time serves all files, so the five seconds limit the whole wait. The unsigned
    // difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // milliseconds.
    const DWORD startTime = GetTickCount();
    for (const auto& [id, request] : requests)
        while (!request->isReading && request->status == Status::Busy &&
               GetTickCount() - startTime < PatienceMilliseconds)
            Sleep(1);
}

}  // namespace gorvel::asyncfile
