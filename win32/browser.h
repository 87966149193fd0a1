// The connection to a browser's plugin, which fetches and posts URLs for the image. The two programs tell
// each other what is coming with window messages, and send the bytes through a pipe each way.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "gorvel/function_table.h"

namespace gorvel::host {

struct BrowserRequest {
    // As the browser reports it. Any other value means that the request is done.
    enum class State : int32_t { Pending = -1, Failed = 0 };

    int32_t semaphoreIndex = 0;  // signalled when the answer has come
    State state = State::Pending;
    std::string data;
};

// Indexed by request id.
std::span<std::optional<BrowserRequest>> browserRequests();

void registerBrowserMessages();
// For the messages that are addressed to the thread rather than to a window.
void handleBrowserMessage(const MSG& message);
bool isBrowserConnected();
void closeBrowserPipes();

// Without a connection the request stays pending.
void sendUrlRequest(int32_t id, std::string_view url, std::string_view target);
void sendPostRequest(int32_t id, std::string_view url, std::string_view target, std::string_view data);

// The program file exports these as well.
extern "C" {
[[gnu::dllexport]] void primitivePluginBrowserReady();
[[gnu::dllexport]] void primitivePluginRequestURLStream();
[[gnu::dllexport]] void primitivePluginRequestURL();
[[gnu::dllexport]] void primitivePluginPostURL();
[[gnu::dllexport]] void primitivePluginRequestFileHandle();
[[gnu::dllexport]] void primitivePluginDestroyRequest();
[[gnu::dllexport]] void primitivePluginRequestState();
}

}  // namespace gorvel::host
