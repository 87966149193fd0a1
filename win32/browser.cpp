#include "win32/browser.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>

#include "core/host.h"
#include "core/image/image_file.h"
#include "gorvel/win32/output.h"
#include "gorvel/win32/threads.h"
#include "gorvel/win32/window.h"
#include "win32/command_line.h"

namespace gorvel::host {
namespace {

constexpr DWORD PipeBufferSize = 4096;
// A browser that is silent for this long in the middle of an answer is not going to finish it.
constexpr DWORD SilenceLimitMilliseconds = 5000;

struct Messages {
    UINT quitSession;
    UINT setWindowSize;
    UINT requestData;
    UINT postData;
    UINT receiveData;
    UINT invalidateRect;
    UINT browserPipe;
    UINT clientPipe;
} messages;

struct Pipes {
    Handle requests;
    Handle answers;
    Handle answersWriteEnd;  // the browser duplicates it
} pipes;

// A request's id is its slot.
constexpr size_t RequestSlots = 128;
std::array<std::optional<BrowserRequest>, RequestSlots> requests;

void writeBytes(const void* bytes, size_t size, const char* failure) {
    DWORD written = 0;
    if (!WriteFile(pipes.requests.get(), bytes, static_cast<DWORD>(size), &written, nullptr) ||
        written != size)
        logLastSystemError(failure);
}

void writeField(std::string_view field, const char* sizeFailure, const char* bytesFailure) {
    const auto size = static_cast<int32_t>(field.size());
    writeBytes(&size, sizeof size, sizeFailure);
    if (size > 0) writeBytes(field.data(), field.size(), bytesFailure);
}

// The message goes first, or a request that is larger than the pipe would wait for a reader for ever.
void beginRequest(UINT message, int32_t id, std::string_view url, std::string_view target) {
    PostMessageA(options.browserWindowHandle, message, static_cast<WPARAM>(id), 0);
    writeField(url, "Failed to write url size", "Failed to write url request");
    writeField(target, "Failed to write target size", "Failed to write target request");
}

// Answers how many bytes can be read, or 0 if none will come. Since the write end is open here too, a read
// would not notice that the browser has gone.
DWORD awaitBytes() {
    for (const DWORD start = GetTickCount(); GetTickCount() - start < SilenceLimitMilliseconds; Sleep(1)) {
        DWORD available = 0;
        if (!PeekNamedPipe(pipes.answers.get(), nullptr, 0, nullptr, &available, nullptr)) break;
        if (available > 0 || !IsWindow(options.browserWindowHandle)) return available;
    }
    return 0;
}

// Takes room only for bytes that have really come, whatever `size` promises.
std::optional<std::string> readBytes(size_t size) try {
    std::string bytes;
    while (bytes.size() < size) {
        const size_t had = bytes.size();
        const auto wanted = static_cast<DWORD>(std::min<size_t>(awaitBytes(), size - had));
        bytes.resize(had + wanted);
        DWORD read = 0;
        if (wanted == 0 || !ReadFile(pipes.answers.get(), &bytes[had], wanted, &read, nullptr))
            return std::nullopt;
        bytes.resize(had + read);
    }
    return bytes;
} catch (const std::exception&) {
    return std::nullopt;  // there is no room for that much
}

std::optional<std::string> readField() {
    int32_t size = 0;
    const auto sizeBytes = readBytes(sizeof size);
    if (!sizeBytes) return std::nullopt;
    sizeBytes->copy(reinterpret_cast<char*>(&size), sizeof size);
    return size < 0 ? std::nullopt : readBytes(static_cast<size_t>(size));
}

void receiveAnswer(WPARAM id, BrowserRequest::State state) {
    // Read in any case, so that the next answer is found in its place.
    auto data = readField();
    if (id >= requests.size() || !requests[id]) return;
    BrowserRequest& request = *requests[id];
    request.state = data ? state : BrowserRequest::State::Failed;
    request.data = request.state != BrowserRequest::State::Failed ? std::move(*data) : "";
    signalSemaphoreFromThread(request.semaphoreIndex);
}

void connect(HANDLE browserPipe) {
    if (browserPipe != pipes.requests.get()) pipes.requests.reset(browserPipe);
    if (!CreatePipe(pipes.answers.put(), pipes.answersWriteEnd.put(), nullptr, PipeBufferSize))
        return logLastSystemError("CreatePipe failed");
    PostMessageA(options.browserWindowHandle, messages.clientPipe,
                 reinterpret_cast<WPARAM>(GetCurrentProcess()),
                 reinterpret_cast<LPARAM>(pipes.answersWriteEnd.get()));
}

void resizeInPage(int width, int height) {
    if (!core::imageSettings.fullScreenFlag)
        SetWindowPos(stWindow, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
}

void redrawInPage() {
    if (RECT page; GetClientRect(options.browserWindowHandle, &page)) resizeInPage(page.right, page.bottom);
    if (stWindow) InvalidateRect(stWindow, nullptr, FALSE);
}

}  // namespace

std::span<std::optional<BrowserRequest>> browserRequests() { return requests; }

void registerBrowserMessages() {
    messages = {
        .quitSession = RegisterWindowMessageA("GorvelQuitSession"),
        .setWindowSize = RegisterWindowMessageA("GorvelSetBrowserWindowSize"),
        .requestData = RegisterWindowMessageA("GorvelRequestData"),
        .postData = RegisterWindowMessageA("GorvelPostData"),
        .receiveData = RegisterWindowMessageA("GorvelReceiveData"),
        .invalidateRect = RegisterWindowMessageA("GorvelInvalidateRect"),
        .browserPipe = RegisterWindowMessageA("GorvelBrowserPipe"),
        .clientPipe = RegisterWindowMessageA("GorvelClientPipe"),
    };
}

void handleBrowserMessage(const MSG& message) {
    if (!options.browserWindowHandle) return;
    const UINT kind = message.message;
    if (kind == messages.quitSession)
        ioExit(EXIT_SUCCESS);
    else if (kind == messages.invalidateRect)
        redrawInPage();
    else if (kind == messages.setWindowSize)
        resizeInPage(static_cast<int>(message.wParam), static_cast<int>(message.lParam));
    else if (kind == messages.receiveData)
        receiveAnswer(message.wParam, BrowserRequest::State{static_cast<int32_t>(message.lParam)});
    else if (kind == messages.browserPipe)
        connect(reinterpret_cast<HANDLE>(message.lParam));
}

bool isBrowserConnected() { return static_cast<bool>(pipes.requests); }
void closeBrowserPipes() { pipes = {}; }

void sendUrlRequest(int32_t id, std::string_view url, std::string_view target) {
    if (!isBrowserConnected())
        return ioPrint("Cannot submit URL request -- there is no connection to a browser\n");
    beginRequest(messages.requestData, id, url, target);
}

void sendPostRequest(int32_t id, std::string_view url, std::string_view target, std::string_view data) {
    if (!isBrowserConnected())
        return ioPrint("Cannot submit URL post request -- there is no connection to a browser\n");
    beginRequest(messages.postData, id, url, target);
    writeField(data, "Failed to write post data size", "Failed to write data request");
}

}  // namespace gorvel::host
