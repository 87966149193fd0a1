// The remembered set. An object is in it exactly when its root bit is set.
#include "core/memory/remembered_set.h"

#include <array>

namespace gorvel::core {
namespace {

struct RememberedSet {
    std::array<Oop, RememberedSetCapacity> objects{};
    uint32_t count = 0;
};

RememberedSet oldToYoungRoots;

}  // namespace

void remember(Oop object) { remember(object, headerOf(object)); }

// Does not look for duplicates: the caller must have seen that the root bit is clear, as
// rememberIfOld does.
void remember(Oop object, uint32_t& header) {
    if (isRememberedSetFull()) return;
    oldToYoungRoots.objects[oldToYoungRoots.count++] = object;
    header |= RootBit;
}

uint32_t rememberedCount() { return oldToYoungRoots.count; }

std::span<const Oop> rememberedObjects() { return {oldToYoungRoots.objects.data(), oldToYoungRoots.count}; }

void forgetRememberedObjects() {
    for (const Oop object : rememberedObjects()) headerOf(object) &= ~RootBit;
    // Comes last, because the count tells the loop above which objects have a bit to clear.
    resetRememberedSet();
}

void resetRememberedSet() { oldToYoungRoots.count = 0; }

void storeCheckAll(Oop object) {
    if (object >= heap.youngStart) return;
    for (const Oop value : referencesOf(object)) storeCheck(object, value);
    // The class word lies before the header, where referencesOf does not reach. A compact class
    // index is no reference, so it needs no check.
    if (hasClassWord(object)) storeCheck(object, classInClassWord(object));
}

}  // namespace gorvel::core
