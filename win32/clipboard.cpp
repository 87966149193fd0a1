// Text on the clipboard. The image ends its lines with CR, the system with CR LF.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "core/host.h"
#include "gorvel/win32/resource.h"
#include "gorvel/win32/window.h"
#include "win32/key_table.h"

namespace gorvel::host {
namespace {

class Clipboard {
public:
    Clipboard() : isOpen_(OpenClipboard(stWindow)) {}
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;
    ~Clipboard() {
        if (isOpen_) CloseClipboard();
    }

    explicit operator bool() const { return isOpen_; }

private:
    bool isOpen_;
};

char translate(const CharacterMap& table, char character) {
    return static_cast<char>(table[static_cast<uint8_t>(character)]);
}

std::string toImageText(std::string_view text) {
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        result += translate(KeyTable, text[i]);
        if (text.substr(i).starts_with("\r\n")) ++i;
    }
    return result;
}

std::string toSystemText(std::string_view text) {
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        result += translate(ReverseKeyTable, text[i]);
        if (text[i] == '\r' && !text.substr(i).starts_with("\r\n")) result += '\n';
    }
    return result;
}

GlobalMemory sharedCopyOf(const std::string& text) {
    GlobalMemory block{GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1)};
    const LockedMemory<char> copy{block.get()};
    if (!copy) return {};
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return block;
}

}  // namespace

std::string clipboardReadText() {
    if (!IsClipboardFormatAvailable(CF_TEXT)) return {};
    const Clipboard clipboard;
    const LockedMemory<const char> block{clipboard ? GetClipboardData(CF_TEXT) : nullptr};
    // Another program made the block, and may have left out the terminator.
    const std::string_view text{block.get(), block.byteSize()};
    return toImageText(text.substr(0, text.find('\0')));
}

bool clipboardWriteText(std::string_view text) {
    GlobalMemory block = sharedCopyOf(toSystemText(text));
    const Clipboard clipboard;
    if (!block || !clipboard || !EmptyClipboard() || !SetClipboardData(CF_TEXT, block.get())) return false;
    block.release();  // it is the system's now
    return true;
}

}  // namespace gorvel::host
