// A damaged image file is refused with a message, or gives a heap that the collector can work on.
#include <cstring>

#include "core/interpreter/stack_printer.h"
#include "fuzz/memory/damage.h"
#include "tests/core/memory/test_heap.h"

namespace gorvel::test {
namespace {

using builder::Layout;
using builder::Object;
using builder::ObjectRecord;

// Only what the loader looks at, so that every change hits something that matters.
std::vector<uint32_t> tinyImage() {
    enum Name {
        Nil,
        Class,
        WellKnown,
        Compact,
        Association,
        Scheduler,
        Lists,
        List,
        Active,
        Ready,
        Waiting,
        Semaphore,
        SemaphoreClass,
        Chunk,
        Method,
        Bytecodes,
        Spec,
        MethodClass,
        Weak,
        Big,
        Count
    };
    const auto at = Object::at;
    const auto number = Object::smallInteger;
    const auto pointers = [&](std::vector<Object> fields, builder::Shape shape = {Layout::Fixed}) {
        return ObjectRecord{.aClass = at(Class), .shape = shape, .fields = std::move(fields)};
    };

    std::vector<ObjectRecord> objects(Count);
    objects[Nil] = pointers({});
    objects[Class] = objects[SemaphoreClass] = objects[MethodClass] =
        pointers({{}, {}, number(builder::Shape{Layout::Weak, 1}.formatField())});
    objects[Compact] = pointers({at(MethodClass), at(Class), at(Class), at(Class)});
    objects[Association] = pointers({at(Weak), at(Scheduler)}, {Layout::Fixed, 2, 2});
    objects[Scheduler] = pointers({at(Lists), at(Active)});
    objects[Lists] = pointers({at(List)}, {Layout::Indexed, 0, 3});
    objects[List] = pointers({at(Ready), at(Ready)});
    objects[Active] = objects[Ready] = objects[Waiting] =
        pointers({{}, at(Chunk), number(1), at(Method), {}, number(1), {}, {}});
    objects[Semaphore] = pointers({at(Waiting), at(Waiting), number(0)});
    objects[Semaphore].aClass = at(SemaphoreClass);
    objects[Chunk] = pointers({number(3), number(0), number(0), at(Semaphore), number(0), {}, {}, {}},
                              {Layout::FixedAndIndexed, 3, 4});
    objects[Method] =
        pointers({number(117 << 20), at(Bytecodes), {}, at(Spec)}, {Layout::FixedAndIndexed, 3, 1});
    objects[Bytecodes] = {.aClass = at(Class), .shape = {Layout::Bytes}, .data = {0, 0, 0}};
    objects[Spec] = pointers({{}, at(Bytecodes), number(1), number(1)}, {Layout::Indexed, 0, 3});
    objects[Weak] = pointers({at(Big), at(Lists), at(Bytecodes)}, {Layout::Weak, 1});
    objects[Big] = pointers(std::vector<Object>(64), {Layout::Weak, 1, 2});

    objects[WellKnown] = pointers(std::vector<Object>(49, at(Class)));
    const auto publish = [&](core::WellKnown index, Name name) {
        objects[WellKnown].fields[static_cast<size_t>(index)] = at(name);
    };
    publish(core::WellKnown::Nil, Nil);
    publish(core::WellKnown::SchedulerAssociation, Association);
    publish(core::WellKnown::MethodClass, MethodClass);
    publish(core::WellKnown::SemaphoreClass, SemaphoreClass);
    publish(core::WellKnown::CompactClasses, Compact);

    const std::vector<uint8_t> file = builder::writeImageFile(objects, at(WellKnown), {});
    std::vector<uint32_t> words(file.size() / sizeof(uint32_t));
    std::memcpy(words.data(), file.data(), file.size());
    return words;
}

void tryImage(std::span<const uint8_t> changes) {
    static const std::vector<uint32_t> soundImage = tinyImage();
    std::vector<uint32_t> words = soundImage;
    damage(words, changes);

    bool isLoaded = false;
    const std::string message = fatalOutputOf([&] {
        loadImageBytes({reinterpret_cast<const uint8_t*>(words.data()), words.size() * sizeof(uint32_t)});
        isLoaded = true;
    });
    if (isLoaded) {
        expectHeapToSurviveCollections();
        core::printActiveStack();
    } else {
        expect(words != soundImage, "the sound image was refused");
        expect(message.starts_with("\nRead failed") || message.starts_with("This interpreter"), message);
    }
}

}  // namespace
}  // namespace gorvel::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gorvel::test::tryImage({data, size});
    return 0;
}
