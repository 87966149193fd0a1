// Files that a worker thread reads and writes, one transfer at a time, while the interpreter goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace gorvel::asyncfile {

// What the image holds. Both words are 0 once the file is closed.
struct AsyncFileHandle {
    uint32_t session;
    uint32_t request;  // an id in the table of open files
};
static_assert(sizeof(AsyncFileHandle) == 8);

// Results that are not a number of bytes.
constexpr int32_t TransferBusy = -1;
constexpr int32_t TransferFailed = -2;

// The semaphore is signalled at the end of every transfer, however it went.
std::optional<AsyncFileHandle> asyncFileOpen(std::string_view name, bool writable, int32_t semaphoreIndex,
                                             uint32_t session);
// Lets a transfer that has been started finish. A handle that is not valid is left alone, and succeeds.
bool asyncFileClose(AsyncFileHandle& handle);

// Both are refused while a transfer is under way.
bool asyncFileReadStart(const AsyncFileHandle& handle, int32_t position, size_t count);
bool asyncFileWriteStart(const AsyncFileHandle& handle, int32_t position, std::span<const uint8_t> source);

// Empty for a handle that is not valid.
std::optional<int64_t> asyncFileReadResult(const AsyncFileHandle& handle, std::span<uint8_t> destination);
std::optional<int64_t> asyncFileWriteResult(const AsyncFileHandle& handle);

// Gives the writes that have been started time to reach their files.
void awaitAsyncWrites();

}  // namespace gorvel::asyncfile
