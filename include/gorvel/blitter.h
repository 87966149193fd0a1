// How a drawing engine reaches the module that puts its finished scan lines into a Form.
//
// An engine keeps one Blitter and gives it three of its exports:
//
//     Blitter blitter;
//     int initialiseModule() { return blitter.lookUp(); }
//     void moduleUnloaded(const char* name) { blitter.forgetIfNamed(name); }
//     void primitiveSetBitBltPlugin() { blitter.setModule(Call{1}); }
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "gorvel/module.h"

namespace gorvel {

class Blitter {
public:
    // Finds both functions anew, and answers whether the module has both.
    bool lookUp() {
        loadBitBltFrom_ = findExport<LoadBitBltFrom>("loadBitBltFrom", moduleName_.data());
        copyBitsFromtoat_ = findExport<CopyBitsFromToAt>("copyBitsFromtoat", moduleName_.data());
        return isKnown();
    }

    // Looks the functions up only if they are not known.
    bool isAvailable() { return isKnown() || lookUp(); }

    void forgetIfNamed(std::string_view unloadedModule) {
        if (unloadedModule != moduleName_.data()) return;
        loadBitBltFrom_ = nullptr;
        copyBitsFromtoat_ = nullptr;
    }

    // The whole of primitiveSetBitBltPlugin. A new name stays even if that module turns out to be no blitter.
    void setModule(const Call& call) {
        const std::string_view name = call[0].text();
        if (failed() || !require(name.size() < moduleName_.size())) return;
        if (name != moduleName_.data()) {
            moduleName_[name.copy(moduleName_.data(), name.size())] = '\0';
            require(lookUp());
        }
        call.answerReceiver();
    }

    // Answers whether there is a blitter and it accepts the BitBlt object. The blitter then holds addresses
    // in the heap: load it again in every primitive, and after every allocation.
    bool load(Value bitBlt) { return isAvailable() && loadBitBltFrom_(bitBlt.oop()) != 0; }

    // Copies the source's pixels from `left` up to `right` into row `y` of the destination, and shows them.
    // Does nothing without a blitter.
    void copySpan(int32_t left, int32_t right, int32_t y) {
        if (isAvailable()) copyBitsFromtoat_(left, right, y);
    }

private:
    using LoadBitBltFrom = int32_t(Oop bitBlt);
    using CopyBitsFromToAt = int32_t(int32_t left, int32_t right, int32_t y);

    bool isKnown() const { return loadBitBltFrom_ != nullptr && copyBitsFromtoat_ != nullptr; }

    std::array<char, 256> moduleName_{"BitBltPlugin"};
    LoadBitBltFrom* loadBitBltFrom_ = nullptr;
    CopyBitsFromToAt* copyBitsFromtoat_ = nullptr;
};

}  // namespace gorvel
