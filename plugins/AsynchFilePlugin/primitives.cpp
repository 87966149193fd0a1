// AsynchFilePlugin: the image starts a transfer, waits for its semaphore, and collects the result.
#include <string>

#include "async_file.h"
#include "gorvel/buffer.h"
#include "gorvel/module.h"
#include "gorvel/security.h"

namespace gorvel::asyncfile {
namespace {

// Lets the image open and close files and move bytes while it goes on running. Each primitive
// reads its arguments, stops if one of them did not fit, and passes the rest to the functions of
// async_file.h, whose refusal makes the primitive fail. A transfer takes two calls on the same
// handle: a start, which names the position, and a result, which is collected after the semaphore
// is signalled.
void primitiveAsyncFileOpen() {
    const Call call{3};
    const std::string name = copyOfText(call[0]);
    const bool writable = call[1].boolean();
    const int32_t semaphoreIndex = call[2].smallInteger();
    // If an argument could not be read, the call ends here and the security check is not asked.
    if (failed() || !require(securityAllowsPath("secCanOpenAsyncFileOfSizeWritable", name, int{writable})))
        return;

    // The session number becomes part of the handle, so without this function no file is opened.
    auto* const getThisSession = findExport<uint32_t()>("getThisSession", "FilePlugin");
    if (!require(getThisSession != nullptr)) return;
    const auto handle = asyncFileOpen(name, writable, semaphoreIndex, getThisSession());
    if (require(handle.has_value())) call.answer(newByteRecord(*handle));
}

void primitiveAsyncFileClose() {
    const Call call{1};
    auto* const handle = call[0].byteRecord<AsyncFileHandle>();
    if (failed()) return;
    // Closing sets both words of the record to 0. A second close then finds a handle that is not
    // valid, and succeeds.
    require(asyncFileClose(*handle));
    call.answerReceiver();
}

void primitiveAsyncFileReadStart() {
    const Call call{3};
    const auto* const handle = call[0].byteRecord<AsyncFileHandle>();
    const int32_t position = call[1].smallInteger();
    // The count becomes a size_t below, where a negative number would turn into a huge one.
    const int32_t count = call[2].smallInteger(0);
    if (failed()) return;
    require(asyncFileReadStart(*handle, position, count));
    call.answerReceiver();
}

void primitiveAsyncFileWriteStart() {
    const Call call{5};
    const auto* const handle = call[0].byteRecord<AsyncFileHandle>();
    const int32_t position = call[1].smallInteger();
    const BufferRange source = bufferRange(call[2], call[3].smallInteger(), call[4].smallInteger());
    if (failed()) return;
    require(asyncFileWriteStart(*handle, position, source.bytes));
    call.answerReceiver();
}

// Results count bytes, even for a buffer of words.
void primitiveAsyncFileReadResult() {
    const Call call{4};
    const auto* const handle = call[0].byteRecord<AsyncFileHandle>();
    const BufferRange destination = bufferRange(call[1], call[2].smallInteger(), call[3].smallInteger());
    if (failed()) return;
    const auto result = asyncFileReadResult(*handle, destination.bytes);
    // Only a missing result fails the primitive. TransferBusy (-1) and TransferFailed (-2) are
    // answered as integers, just like a count of bytes.
    if (require(result.has_value())) call.answerInteger(*result);
}

void primitiveAsyncFileWriteResult() {
    const Call call{1};
    const auto* const handle = call[0].byteRecord<AsyncFileHandle>();
    if (failed()) return;
    const auto result = asyncFileWriteResult(*handle);
    if (require(result.has_value())) call.answerInteger(*result);
}

int shutdownModule() {
    // The answer is 1 however the waiting went, as the wait reports nothing.
    awaitAsyncWrites();
    return 1;
}

}  // namespace

// clang-format off
GORVEL_MODULE(AsynchFilePlugin, "AsynchFilePlugin 5 September 2002 (i)",
    {"initialiseModule", startSecurityPlugin},
    GORVEL_ROW(shutdownModule),
    {"moduleUnloaded", nothingToForget},
    GORVEL_ROW(primitiveAsyncFileOpen),
    GORVEL_ROW(primitiveAsyncFileClose),
    GORVEL_ROW(primitiveAsyncFileReadStart),
    GORVEL_ROW(primitiveAsyncFileReadResult),
    GORVEL_ROW(primitiveAsyncFileWriteStart),
    GORVEL_ROW(primitiveAsyncFileWriteResult))
// clang-format on

}  // namespace gorvel::asyncfile
