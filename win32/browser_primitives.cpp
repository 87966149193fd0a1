// The primitives through which the image talks to the browser.
#include <algorithm>
#include <cstring>

#include "gorvel/module.h"
#include "gorvel/security.h"
#include "win32/browser.h"
#include "win32/command_line.h"

namespace gorvel::host {
namespace {

bool isFileUrl(std::string_view url) {
    constexpr std::string_view Scheme = "file:";
    url.remove_prefix(std::min(url.find_first_not_of(' '), url.size()));
    return url.size() >= Scheme.size() && _strnicmp(url.data(), Scheme.data(), Scheme.size()) == 0;
}

// Takes the first free slot for a request whose other arguments have been read, and answers its id.
int32_t openRequest(std::string_view url, Value semaphoreIndex) {
    const auto requests = browserRequests();
    const auto slot = std::ranges::find_if(requests, [](const auto& request) { return !request; });
    const int32_t index = semaphoreIndex.smallInteger();
    require(options.browserWindowHandle && slot != requests.end() && !isFileUrl(url));
    if (!failed()) slot->emplace().semaphoreIndex = index;
    return static_cast<int32_t>(slot - requests.begin());
}

void requestUrl(const Call& call, std::string_view target, Value semaphoreIndex) {
    const std::string_view url = call[0].text();
    const int32_t id = openRequest(url, semaphoreIndex);
    if (failed()) return;
    sendUrlRequest(id, url, target);
    call.answerInteger(id);
}

// Fails unless the slot holds a request.
std::optional<BrowserRequest>& slotNamedBy(Value id) {
    const auto requests = browserRequests();
    auto& slot = requests[static_cast<size_t>(id.smallInteger(0, std::ssize(requests) - 1))];
    require(slot.has_value());
    return slot;
}

}  // namespace

void primitivePluginBrowserReady() {
    const Call call{0};
    require(options.browserWindowHandle != nullptr);
    call.answerBoolean(isBrowserConnected());
}

void primitivePluginRequestURLStream() {
    const Call call{2};
    requestUrl(call, {}, call[1]);
}

void primitivePluginRequestURL() {
    const Call call{3};
    requestUrl(call, call[1].text(), call[2]);
}

void primitivePluginPostURL() {
    const Call call{4};
    const std::string_view url = call[0].text();
    const std::string_view target = call[1].isNil() ? std::string_view{} : call[1].text();
    const std::string_view data = call[2].text();
    const int32_t id = openRequest(url, call[3]);
    if (failed()) return;
    sendPostRequest(id, url, target, data);
    call.answerInteger(id);
}

void primitivePluginRequestFileHandle() {
    const Call call{1};
    const auto& request = slotNamedBy(call[0]);
    if (failed() || !require(!request->data.empty())) return;
    call.answer(openGrantedFile(request->data.substr(0, request->data.find('\0'))));
}

void primitivePluginDestroyRequest() {
    const Call call{1};
    auto& slot = slotNamedBy(call[0]);
    if (failed()) return;
    slot.reset();
    call.answerReceiver();
}

void primitivePluginRequestState() {
    const Call call{1};
    const auto& request = slotNamedBy(call[0]);
    if (failed()) return;
    if (request->state == BrowserRequest::State::Pending) return call.answerNil();
    call.answerBoolean(request->state != BrowserRequest::State::Failed);
}

}  // namespace gorvel::host
