// Whether a damaged segment is refused or loaded, the heap stays sound.
#include "core/image/segment.h"
#include "fuzz/memory/damage.h"
#include "tests/core/memory/test_heap.h"

namespace gorvel::test {
namespace {

using namespace core;

// The anchor holds roots that reach every kind of object, and a class of their own.
std::vector<uint8_t> imageWithRoots() {
    using namespace builder;
    Image image = testImage();
    const Object ownClass =
        image.add(instanceOf("Behavior", {nil, nil, Shape{Layout::Weak, 1}.formatField()}));
    const Object instance = image.add(instanceOf("WeakArray", {"strong", "weak"}));
    image.record(instance).aClass = ownClass;
    const Literal method =
        instanceOf("CompiledMethod", {117 << 20, zeroBytes(3), nil, arrayOf({nil, "f", 1, 1})});
    image.setWellKnown(
        AnchorIndex,
        arrayOf({instance, method, 0.5, pointOf(true, 3), instanceOf("CompactWeak", {1, instance}),
                 instanceOf("StackChunk", {2, 0, 0, "slot", false, nil}), arrayOf(Literals(63))}));
    return image.bytes();
}

void trySegment(std::span<const uint8_t> changes) {
    static const std::vector<uint8_t> image = imageWithRoots();
    loadImageBytes(image);
    const Oop stored = newObject("WordArray", 1000);
    const Rooted outPointers{newObject("Array", 100)};
    expect(storeSegment(anchor(), stored, outPointers.get()), "the sound segment was not stored");

    const std::vector<uint32_t> soundWords(wordsOf(stored).begin(), wordsOf(stored).end());
    std::vector<uint32_t> words = soundWords;
    damage(words, changes);
    setAnchor(newObject("WordArray", static_cast<uint32_t>(words.size())));
    std::ranges::copy(words, fieldsOf(anchor()));

    // An old segment with a young out-pointer needs the write barrier.
    if (changes.size() % 2 != 0) collectAll();
    storeField(outPointers.get(), 1, newString("young"));

    const Oop roots = loadSegment(anchor(), outPointers.get());
    expect(roots != 0 || words != soundWords, "the sound segment was refused");
    if (roots != 0) setAnchor(roots);
    expectHeapToSurviveCollections();
}

}  // namespace
}  // namespace gorvel::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gorvel::test::trySegment({data, size});
    return 0;
}
