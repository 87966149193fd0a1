/*
 * Puts a small image into memory as the heap under test, and makes and finds objects in it by
 * class name. loadTestHeap() has to come first, since the other helpers read the heap it sets up.
 * What they answer are plain addresses, which go stale once a collection moves the objects.
 */
#include "tests/core/memory/test_heap.h"

#include <algorithm>
#include <stdexcept>

#include "core/interpreter/fatal_error.h"
#include "core/interpreter/layouts.h"

namespace gorvel::test {

using namespace core;

builder::Image testImage() {
    using builder::Layout;
    constexpr uint32_t FreeCompactIndex = 20;
    builder::Image image;
    image.defineClass("WeakHolder", {Layout::Weak, 2});
    image.defineClass("CompactWeak", {Layout::Weak, 1, FreeCompactIndex});
    image.defineClass("Wide", {Layout::Fixed, 70});
    image.defineClass("OtherBytes", {Layout::OtherBytes});
    return image;
}

void loadTestHeap(uint64_t heapRoom) {
    // Built on the first call and kept, as tests load it many times.
    static const std::vector<uint8_t> bytes = testImage().bytes();
    resetHost();
    loadImageBytes(bytes, heapRoom);
}

Oop classNamed(std::string_view name) {
    for (const Oop global : wordsOf(fieldOf(heap.wellKnownObjects, builder::GlobalsIndex)))
        if (textOf(fieldOf(global, AssociationField::Key)) == name)
            return fieldOf(global, AssociationField::Value);
    throw std::logic_error("there is no class " + std::string{name});
}

Oop newObject(std::string_view className, uint32_t count) {
    return newInstance(classNamed(className), count);
}

Oop newArrayOf(std::initializer_list<Oop> elements) {
    // The allocation may move the elements, so they are rooted meanwhile. They come back last one
    // first, which is why the loop counts down.
    for (const Oop element : elements) pushGcSafeRef(element);
    const Oop array = newInstance(wellKnown(WellKnown::ArrayClass), static_cast<uint32_t>(elements.size()));
    for (size_t i = elements.size(); i-- > 0;) initField(array, i, popGcSafeRef());
    return array;
}

Oop newBallastLeaving(uint32_t bytes) {
    constexpr uint32_t HeaderWords = 3;
    heap.allocationCount = 0;  // no collection shall come between
    // With 1000 bytes free and 44 to leave, 956 / 4 - 3 = 236 words and their header take 956
    // bytes. More than the bytes to leave plus a header must be free, or the unsigned result
    // wraps.
    const uint32_t words = (freeBytes() - bytes) / WordSize - HeaderWords;
    return newInstanceWithFill(wellKnown(WellKnown::WordArrayClass), words, false, 0);
}

std::string fatalOutputOf(const std::function<void()>& action) {
    // Drops earlier output, so that the answer holds just what the action printed. An action that
    // returns, or exits with another status, gives an empty string.
    hostState.output.clear();
    try {
        action();
    } catch (const Exit& exit) {
        if (exit.status == FatalExitStatus) return hostState.output;
    }
    return {};
}

}  // namespace gorvel::test
