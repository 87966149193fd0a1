// A damaged image file is refused with a message, or gives a heap that the collector can work on.
#include <cstring>

#include "core/image/image_header.h"
#include "core/interpreter/activation.h"
#include "core/interpreter/bytecodes.h"
#include "core/interpreter/stack_printer.h"
#include "core/memory/numbers.h"
#include "fuzz/memory/damage.h"
#include "tests/core/memory/test_heap.h"

namespace gorvel::test {
namespace {

using builder::Layout;
using builder::Object;
using builder::ObjectRecord;

// Only what the loader looks at, and the classes from which the core makes objects, so that every change hits
// something that matters.
std::vector<uint32_t> tinyImage() {
    // Each name is an index into `objects`, which `at` turns into a reference, so a record can
    // name one that is filled in later. FirstClassOfUse comes last and thus counts the fixed
    // objects; the classes appended below are numbered from it on.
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
        Selector,
        SpecialSelectors,
        Characters,
        FirstClassOfUse,
    };
    const auto at = Object::at;
    const auto number = Object::smallInteger;
    const auto pointers = [&](std::vector<Object> fields, builder::Shape shape = {Layout::Fixed}) {
        return ObjectRecord{.aClass = at(Class), .shape = shape, .fields = std::move(fields)};
    };
    const auto classOf = [&](builder::Shape shape) {
        return pointers({{}, {}, number(shape.formatField())});
    };

    std::vector<ObjectRecord> objects(FirstClassOfUse);
    objects[Nil] = pointers({});
    objects[Class] = classOf({Layout::Weak, 1});
    objects[SemaphoreClass] = classOf({Layout::Fixed, 3});
    objects[MethodClass] = classOf({Layout::FixedAndIndexed, 3, 1});
    objects[Association] = pointers({at(Weak), at(Scheduler)}, {Layout::Fixed, 2, 2});
    objects[Scheduler] = pointers({at(Lists), at(Active)});
    objects[Lists] = pointers({at(List)}, {Layout::Indexed, 0, 3});
    objects[List] = pointers({at(Ready), at(Ready)});
    // Three processes with equal contents share one chunk: Active is named by Scheduler, Ready by
    // both fields of List, and Waiting by the first two of Semaphore.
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
    // The one fixed field holds the sole reference to Big; the indexed fields name objects that
    // Scheduler and Method hold as well.
    objects[Weak] = pointers({at(Big), at(Lists), at(Bytecodes)}, {Layout::Weak, 1});
    objects[Big] = pointers(std::vector<Object>(64), {Layout::Weak, 1, 2});
    objects[Selector] = {.aClass = at(Class), .shape = {Layout::Bytes}, .data = {'d', 'n', 'u'}};
    objects[SpecialSelectors] =
        pointers(std::vector<Object>(2 * core::SpecialSelectorCount), {Layout::Indexed});
    objects[Characters] = pointers(std::vector<Object>(256), {Layout::Indexed});

    using Role = core::WellKnown;
    objects[WellKnown] = pointers(std::vector<Object>(static_cast<size_t>(Role::Count)));
    // The record is looked up by index at each call, because appending to `objects` may move the
    // records and would leave a kept reference dangling.
    const auto publish = [&](Role role, size_t name) {
        objects[WellKnown].fields[static_cast<size_t>(role)] = at(name);
    };
    for (const auto& [which, shape] : std::initializer_list<std::pair<Role, builder::Shape>>{
             {Role::SmallIntegerClass, {}},
             {Role::WordArrayClass, {Layout::Words}},
             {Role::StringClass, {Layout::Bytes}},
             {Role::ArrayClass, {Layout::Indexed}},
             {Role::FloatClass, {Layout::Words}},
             {Role::FrameHandleClass, {Layout::Fixed, 5}},
             {Role::ClosureClass, {Layout::FixedAndIndexed, 1}},
             {Role::PointClass, {Layout::Fixed, 2}},
             {Role::LargePositiveIntegerClass, {Layout::Bytes}},
             {Role::MessageClass, {Layout::Fixed, 3}},
             {Role::CharacterClass, {Layout::Fixed, 1}},
             {Role::ByteArrayClass, {Layout::Bytes}},
             {Role::LiveProcessClass, {Layout::Fixed, 8}},
             {Role::SuspendedProcessClass, {Layout::Fixed, 8}},
             {Role::StackChunkClass, {Layout::FixedAndIndexed, 3, 4}},
             {Role::BoxClass, {Layout::Fixed, 1}},
             {Role::LargeNegativeIntegerClass, {Layout::Bytes}},
         }) {
        // The size before the append is the index that the class is about to get.
        publish(which, objects.size());
        objects.push_back(classOf(shape));
    }
    // The third number of a Shape counts from one into this table: 1 in Method is MethodClass, and
    // 4 in Chunk is the StackChunkClass. That class gets its index in the loop above, so filling
    // the table any earlier would store an unset reference.
    objects[Compact] = pointers({at(MethodClass), at(Class), at(Class),
                                 objects[WellKnown].fields[static_cast<size_t>(Role::StackChunkClass)]});
    publish(Role::SchedulerAssociation, Association);
    publish(Role::MethodClass, MethodClass);
    publish(Role::SemaphoreClass, SemaphoreClass);
    publish(Role::CompactClasses, Compact);
    publish(Role::SpecialSelectors, SpecialSelectors);
    publish(Role::CharacterTable, Characters);
    for (const Role selector :
         {Role::NotUnderstoodSelector, Role::CannotReturnSelector, Role::MustBeBooleanSelector,
          Role::CannotInterpretSelector, Role::UnwindSelector})
        publish(selector, Selector);
    publish(Role::TimerSemaphore, Semaphore);
    publish(Role::Nil, Nil);

    const std::vector<uint8_t> file = builder::writeImageFile(objects, at(WellKnown), {});
    // The division drops a remainder while the copy takes every byte, so the length of the file
    // has to be a multiple of four.
    std::vector<uint32_t> words(file.size() / sizeof(uint32_t));
    std::memcpy(words.data(), file.data(), file.size());
    return words;
}

// The words of the image file that hold the well-known objects.
Focus wellKnownWords(std::span<const uint32_t> image) {
    // The header must be undamaged, so this is asked of the sound image. Saved addresses count
    // from savedBase: an object 40 bytes above it starts ten words past the file header, and the 1
    // steps over the object's own header word to its first field.
    const auto& header = *reinterpret_cast<const core::ImageFileHeader*>(image.data());
    const size_t headerWords = sizeof(core::ImageFileHeader) / sizeof(uint32_t);
    return {headerWords + (header.wellKnownObjects - header.savedBase) / core::WordSize + 1,
            static_cast<size_t>(core::WellKnown::Count)};
}

// One of each kind of object that the core makes from a well-known class. Each must be of that class and of
// the size asked for, and leave a heap that the collector can work on.
void allocateFromWellKnownClasses() {
    using namespace core;
    using enum core::WellKnown;
    // The class comes as a role and is looked up after the allocation. A reference taken among the
    // arguments could be stale by now, since making the object may move the class.
    const auto check = [](Oop oop, core::WellKnown aClass, uint32_t slotsOrBytes, const char* what) {
        expect(classOfObject(oop) == wellKnown(aClass), std::string{what} + " of another class");
        expect(slotOrByteCount(oop) == slotsOrBytes, std::string{what} + " of another size");
        expectSoundHeap();
    };
    check(newString("text"), StringClass, 4, "a String");
    check(newInstance(wellKnown(ArrayClass), 3), ArrayClass, 3, "an Array");
    check(newInstance(wellKnown(ByteArrayClass), 5), ByteArrayClass, 5, "a ByteArray");
    check(newInstance(wellKnown(WordArrayClass), 2), WordArrayClass, 2, "a WordArray");
    check(newFloatObject(0.5), FloatClass, 2, "a Float");
    expect(doubleOfFloat(newFloatObject(-1.25)) == -1.25, "a Float of another value");
    check(newPoint(tagInteger(1), tagInteger(2)), PointClass, 2, "a Point");
    // Both values lie outside the SmallInteger range, so a large integer must come back. 2 to the
    // 40th would fit in six bytes, yet eight are expected; the magnitude of INT32_MIN, 2 to the
    // 31st, needs all four.
    check(unsigned64ToOop(uint64_t{1} << 40), LargePositiveIntegerClass, 8, "a LargePositiveInteger");
    check(signed64ToOop(INT32_MIN), LargeNegativeIntegerClass, 4, "a LargeNegativeInteger");
    // The core reads only the first fields of these.
    const auto fixedFields = [](core::WellKnown aClass) {
        // The count is read from the loaded class, since damage may have changed the one tinyImage
        // gave, such as 3 for Message. The plain numbers further down leave no such freedom: an
        // image that loads must still have them.
        return ClassFormatWord{wellKnown(aClass)}.fixedFieldCount();
    };
    check(newInstance(wellKnown(MessageClass), 0), MessageClass, fixedFields(MessageClass), "a Message");
    check(newInstance(wellKnown(SemaphoreClass), 0), SemaphoreClass, fixedFields(SemaphoreClass),
          "a Semaphore");
    check(newInstance(wellKnown(LiveProcessClass), 0), LiveProcessClass, fixedFields(LiveProcessClass),
          "a Process");
    // The size is the fixed fields plus the indexed ones asked for: 1 + 2 here, and 3 + 4 for the
    // stack chunk.
    check(newInstance(wellKnown(ClosureClass), 2), ClosureClass, 3, "a closure");
    check(newInstance(wellKnown(BoxClass), 0), BoxClass, 1, "a box");
    check(newInstance(wellKnown(FrameHandleClass), 0), FrameHandleClass, 5, "a frame handle");
    const Oop chunk = newInstance(wellKnown(StackChunkClass), 4);
    check(chunk, StackChunkClass, 7, "a stack chunk");
    expect(isStackChunk(chunk), "a stack chunk that is not one");
    // The image may ask for more room to spare than any heap has, and the machine then ends with a message.
    const std::string message = fatalOutputOf([] { growStackChunk(64); });
    expect(message.empty() || message.starts_with("\nout of memory\n"), message);
    expectSoundHeap();
}

void tryImage(std::span<const uint8_t> changes) {
    // Built once and kept for later inputs. Changes go into a copy, so no input sees the damage of
    // another.
    static const std::vector<uint32_t> soundImage = tinyImage();
    static const Focus focus = wellKnownWords(soundImage);
    std::vector<uint32_t> words = soundImage;
    damage(words, changes, focus);

    // Set only after the load, so it stays false when a fatal error cuts the loading short.
    bool isLoaded = false;
    const std::string message = fatalOutputOf([&] {
        loadImageBytes({reinterpret_cast<const uint8_t*>(words.data()), words.size() * sizeof(uint32_t)});
        isLoaded = true;
    });
    if (isLoaded) {
        expectHeapToSurviveCollections();
        core::printActiveStack();
        // Collecting at every allocation makes a reference that went stale show early. The setting
        // would outlast this input, so it is turned off again before the next image is loaded.
        setCollectAtEveryAllocation(true);
        allocateFromWellKnownClasses();
        setCollectAtEveryAllocation(false);
        expectHeapToSurviveCollections();
    } else {
        // Fewer than four bytes of input change nothing, and changes can cancel out, such as the
        // same bit flipped twice. The words then equal the sound ones and must load.
        expect(words != soundImage, "the sound image was refused");
        // A refusal has to begin with one of these two messages; any other fatal text aborts the
        // run.
        expect(message.starts_with("\nRead failed") || message.starts_with("This interpreter"), message);
    }
}

}  // namespace
}  // namespace gorvel::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gorvel::test::tryImage({data, size});
    return 0;
}
