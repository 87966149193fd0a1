// A back end's renderers. The image names each by its slot.
#pragma once

#include <algorithm>
#include <array>
#include <memory>

#include "log.h"

namespace gorvel::b3dx {

// Owns its renderers. A handle is an index from 0 to 15, and a slot that was emptied is given out
// again, so a handle must not be kept after remove.
template <class Renderer>
class RendererTable {
public:
    static constexpr int32_t Capacity = 16;

    Renderer* find(int32_t handle) const {
        logAt(Level::Lookups, "Looking for renderer id: %d\n", handle);
        // The range is tested before the array is indexed; -1, 16 and an empty slot all give null.
        return handle >= 0 && handle < Capacity ? slots_[handle].get() : nullptr;
    }

    // None when the table is full.
    int32_t lowestFreeSlot() const {
        // Reserves nothing: until put fills the slot, a second call answers the same one.
        const auto slot = std::find(slots_.begin(), slots_.end(), nullptr);
        if (slot != slots_.end()) return static_cast<int32_t>(slot - slots_.begin());
        logAt(Level::Errors, "ERROR: Maximum number of renderers (%d) exceeded\n", Capacity);
        return None;
    }

    // The slot is not checked and must lie within the table. A renderer already there is
    // destroyed.
    void put(int32_t slot, std::unique_ptr<Renderer> renderer) { slots_[slot] = std::move(renderer); }
    void remove(int32_t slot) { slots_[slot].reset(); }
    void clear() {
        for (auto& slot : slots_) slot.reset();
    }

    bool hasAny(auto condition) const {
        // Empty slots are skipped before the condition is applied.
        return std::ranges::any_of(slots_, [&](const auto& slot) { return slot && condition(*slot); });
    }

private:
    std::array<std::unique_ptr<Renderer>, Capacity> slots_;
};

inline bool areSupported(uint32_t flags, uint32_t supportedFlags) {
    // Flags 5 against supported 1 leave 4 and are refused; 0 passes.
    if ((flags & ~supportedFlags) == 0) return true;
    logAt(Level::Errors, "ERROR: Unsupported flags requested( %d)\n", static_cast<int32_t>(flags));
    return false;
}

}  // namespace gorvel::b3dx
