// Loading images, sound and damaged.
#include "core/image/image_file.h"

#include <cstring>

#include "core/image/image_header.h"
#include "core/interpreter/registers.h"
#include "core/memory/collector.h"
#include "core/memory/heap_walk.h"
#include "tests/core/memory/heap_test.h"

namespace gorvel::test {
namespace {

using namespace core;
using builder::arrayOf;
using builder::FileOptions;
using builder::global;
using builder::Image;
using builder::instanceOf;
using builder::Literal;
using builder::Object;
using Bytes = std::vector<uint8_t>;
using ImageFile = HeapTest;

size_t index(WellKnown which) { return static_cast<size_t>(which); }
void put(Image& image, WellKnown which, const Literal& value) { image.setWellKnown(index(which), value); }

// The loader prints this same text for a file that ends early and for contents that it refuses, so
// the tables below name their cases to tell failures apart.
constexpr const char* ReadFailed = "\nRead failed or premature end of image file\n\n";

// Loads the bytes and returns what the load printed as it ended in a fatal error, or an empty
// string where the file was accepted. An accepted image stays loaded, so callers can look at the
// heap next. After a refusal no image is loaded, and a test that ends on one calls loadTestHeap.
std::string refusalOf(const Bytes& file, uint64_t offset = 0) {
    return fatalOutputOf([&] { loadImageBytes(file, DefaultHeapRoom, offset); });
}

// The file comes by value, so the caller's bytes stay as they were and can be damaged afresh for
// the next case. The word goes in with the host's byte order. at() checks the first byte of the
// word, so the offset must leave room for four.
Bytes withWord(Bytes file, size_t offset, uint32_t word) {
    std::memcpy(&file.at(offset), &word, sizeof word);
    return file;
}

// Pairs with withWord: both use the host's order, so a word that is read, changed by one bit and
// put back differs from the file in that bit.
uint32_t wordIn(const Bytes& file, size_t offset) {
    uint32_t word = 0;
    std::memcpy(&word, &file.at(offset), sizeof word);
    return word;
}

Object schedulerField(Image& image, SchedulerField field) {
    return image.field(image.add(global("Processor")), static_cast<size_t>(field));
}

Object activeField(Image& image, ProcessField field) {
    return image.field(schedulerField(image, SchedulerField::ActiveProcess), static_cast<size_t>(field));
}

// Replaces a field of the active process itself, whereas activeField returns what the field holds,
// for going one object deeper. A missing chunk takes the first, a wrong stack pointer inside the
// chunk the second.
void setActiveField(Image& image, ProcessField field, const Literal& value) {
    image.setField(schedulerField(image, SchedulerField::ActiveProcess), static_cast<size_t>(field), value);
}

// Element 0 of the process lists is the first list, and field 0 of that is the process at its
// head. A process must be waiting there.
Object idleProcess(Image& image) {
    return image.field(image.field(schedulerField(image, SchedulerField::ProcessLists), 0), 0);
}

TEST_F(ImageFile, LoadsInEitherByteOrderFromAnyBaseAndPlace) {
    Image image;
    // Literals that a change of byte order treats differently: bytes that keep their order, a
    // Float made of two words, a tagged integer, and a string too long for a header without a size
    // word.
    image.setWellKnown(AnchorIndex, arrayOf({"seven b", 0.1, -5, std::string(301, 'x')}));
    // The base is the address that the file was written for. With memoryStart the pointers fit as
    // they are. With 0xFFFFF004 an image of more than 4092 bytes runs past the top of 32 bits, so
    // moving the pointers has to wrap round. The prefix of 512 bytes is found from offset 0,
    // whereas the one of 1001 is passed as the offset, which also puts the image at an odd place.
    const std::pair<FileOptions, uint64_t> cases[]{
        {{}, 0},
        {{.byteOrder = std::endian::big}, 0},
        {{.base = 0}, 0},
        {{.base = memoryStart}, 0},
        {{.base = 0xFFFFF004}, 0},
        {{.prefixSize = 512}, 0},
        {{.byteOrder = std::endian::big, .prefixSize = 512, .headerSize = 102}, 0},
        {{.prefixSize = 1001}, 1001},
    };
    for (const auto& [options, offset] : cases) {
        // An ASSERT, as the checks below read the heap that this call loads. The pointer
        // difference prints the number of the case.
        ASSERT_EQ(refusalOf(image.bytes(options), offset), "") << &options - &cases[0].first;
        ASSERT_EQ(heapFault(), "");
        EXPECT_EQ(textOf(fieldOf(anchor(), 0)), "seven b");
        // As a double, 0.1 is 0x3FB999999999999A. The Float holds the high word first, whichever
        // byte order the file had.
        EXPECT_EQ(fieldOf(fieldOf(anchor(), 1), 0), 0x3FB99999U);
        EXPECT_EQ(fieldOf(fieldOf(anchor(), 1), 1), 0x9999999AU);
        EXPECT_EQ(fieldOf(anchor(), 2), tagInteger(-5));
        EXPECT_EQ(textOf(fieldOf(anchor(), 3)), std::string(301, 'x'));
    }
}

TEST_F(ImageFile, LoadingResumesTheActiveProcessWithTheSavedSettings) {
    Image image;
    // A pc of 2 must resume one word past the first bytecode, as checked below. The 1 in
    // ClearedOnActivation is there to be seen replaced by nil.
    setActiveField(image, ProcessField::SavedPc, 2);
    setActiveField(image, ProcessField::ClearedOnActivation, 1);
    // The load must overwrite this with 2000, so the check below cannot pass by a value that was
    // there before.
    heap.tenuringThreshold = 1;
    loadImageBytes(image.bytes({.byteOrder = std::endian::big,
                                .lastHash = 4711,
                                .windowWidth = 0x123,
                                .windowHeight = 0x456,
                                .fullScreen = true,
                                .imageParameter = -3}));

    // The width takes the upper 16 bits and the height the lower: 0x123 and 0x456 give 0x01230456.
    EXPECT_EQ(imageSettings.savedWindowSize, 0x01230456U);
    EXPECT_TRUE(imageSettings.fullScreenFlag);
    EXPECT_EQ(imageSettings.imageParameter, -3);
    EXPECT_EQ(heap.lastHash, 4711U);
    EXPECT_EQ(heap.tenuringThreshold, 2000);
    // The young space begins where the free memory does, so it is empty, and whatever came from
    // the file counts as old.
    EXPECT_EQ(heap.youngStart, heap.freeBlock);
    EXPECT_EQ(registers.instructionPointer, bytecodesOf(registers.activeMethod) + WordSize);
    EXPECT_EQ(fieldOf(registers.activeProcess, ProcessField::ClearedOnActivation), heap.nilObject);
    EXPECT_TRUE(isInstanceOf(registers.activeProcess, WellKnown::LiveProcessClass));
}

TEST_F(ImageFile, AnotherVersionIsNamedAndWaitsForTheUser) {
    // Word 0 is the version. 1234 is not 9804 in either byte order.
    const Bytes file = withWord(Image{}.bytes(), 0, 1234);
    EXPECT_EQ(refusalOf(file),
              "This interpreter (vers. 9804 cannot read image file (vers. 1234\nHit CR to quit");
    // The loader waits for one character, the CR that its message asks for.
    EXPECT_EQ(hostState.input.awaitedCharacters, 1);
    // Only an image at the start of the file may have a prefix.
    EXPECT_THAT(refusalOf(Image{}.bytes({.prefixSize = 512}), 4), ::testing::HasSubstr("(vers. 0\n"));
    // The refusal has taken away the heap that the fixture set up, so it is loaded again.
    EXPECT_FALSE(isImageLoaded());
    loadTestHeap();
}

TEST_F(ImageFile, TooLittleMemoryEndsTheProgram) {
    const Bytes file = Image{}.bytes();
    // Room and header must together reach 100000 bytes. This call is exactly on the limit and
    // succeeds; the next has one byte less and ends the program.
    loadImageBytes(file, 100000 - sizeof(ImageFileHeader));
    expectFatal("Insufficient memory for this image",
                [&] { loadImageBytes(file, 100000 - sizeof(ImageFileHeader) - 1); });
    // The size needs the 64-bit type. Cut to 32 bits it would be 0, and be reported as too little
    // memory instead of a failed allocation.
    expectFatal("Failed to allocate memory for the heap", [&] { loadImageBytes(file, uint64_t{1} << 32); });
}

TEST_F(ImageFile, ATruncatedFileOrAFalseHeaderIsRefused) {
    const Bytes file = Image{}.bytes();
    // These sizes end the file before its first byte, inside the version word, inside the header,
    // after 64 bytes, halfway, and one byte early. Even the last must be refused, as the data is
    // then shorter than the header says.
    for (const size_t size : {size_t{0}, size_t{3}, size_t{20}, size_t{64}, file.size() / 2, file.size() - 1})
        EXPECT_EQ(refusalOf({file.begin(), file.begin() + static_cast<ptrdiff_t>(size)}), ReadFailed) << size;

    // These fields tell where the data starts and ends and how saved addresses turn into new ones,
    // so an error of a few bytes would shift whatever is read through them.
    for (const size_t field :
         {offsetof(ImageFileHeader, headerSize), offsetof(ImageFileHeader, dataSize),
          offsetof(ImageFileHeader, savedBase), offsetof(ImageFileHeader, wellKnownObjects)}) {
        const uint32_t word = wordIn(file, field);
        // A field of 64 would be tried as 0, 60, 63, 66, 68, 2147483648 and 4294967292: zero, near
        // misses with and without alignment, and values so large that sums with them can overflow
        // 32 bits.
        for (const uint32_t wrong : {0U, word - 4, word - 1, word + 2, word + 4, 1U << 31, ~3U})
            EXPECT_EQ(refusalOf(withWord(file, field, wrong)), ReadFailed) << field << ": " << wrong;
    }
    loadTestHeap();
}

TEST_F(ImageFile, AnImageThatCouldNotBeResumedIsRefused) {
    using enum ProcessField;
    // The cases follow the way that resuming takes, from the well-known objects through the
    // scheduler to the active process, its chunk, its method and its pc. The last is an object off
    // that way. The lambdas capture nothing, which lets them be plain function pointers.
    const std::pair<const char*, void (*)(Image&)> cases[]{
        {"too few well-known objects",
         [](Image& i) { i.record(i.add(global("WellKnownObjects"))).fields.pop_back(); }},
        {"nil is a number", [](Image& i) { put(i, WellKnown::Nil, 0); }},
        {"no class for processes", [](Image& i) { put(i, WellKnown::LiveProcessClass, 0); }},
        {"too few compact classes",
         [](Image& i) { put(i, WellKnown::CompactClasses, arrayOf({global("Array")})); }},
        {"no scheduler", [](Image& i) { put(i, WellKnown::SchedulerAssociation, builder::nil); }},
        {"a Point waits to run", [](Image& i) { i.setField(idleProcess(i), 0, builder::pointOf(1, 2)); }},
        {"no stack",
         [](Image& i) {
             // An Array of four has slots that could be read as those of a chunk, so the class has
             // to be checked too.
             setActiveField(i, StackChunk, arrayOf({1, 2, 3, 4}));
         }},
        {"stack overflowed", [](Image& i) { i.setField(activeField(i, StackChunk), 0, 257); }},
        {"no method", [](Image& i) { setActiveField(i, Method, "a string, long enough"); }},
        {"no bytecodes", [](Image& i) { i.setField(activeField(i, Method), 1, 7); }},
        {"pc before the start", [](Image& i) { setActiveField(i, SavedPc, 0); }},
        {"pc beyond the end", [](Image& i) { setActiveField(i, SavedPc, 1000); }},
        {"a weak object without a class",
         [](Image& i) { i.record(i.add(instanceOf("WeakArray"))).aClass = {}; }},
    };
    // A fresh image for each case keeps the damage of one from hiding that of the next.
    for (const auto& [what, spoil] : cases) {
        Image image;
        spoil(image);
        EXPECT_EQ(refusalOf(image.bytes()), ReadFailed) << what;
    }
    loadTestHeap();
}

// The core makes and tests objects by these, so each must be what the core takes it for.
TEST_F(ImageFile, AWellKnownObjectThatDoesNotFitItsUseIsRefused) {
    using builder::Layout;
    // Many of the replacements are real classes with another layout, so it is not enough that a
    // place holds some class. String, for example, gets Array, whose instances hold pointers where
    // bytes are expected. The tables at the end are too short instead: byte characters from 0 to
    // 255 need 256 entries, and 255 are refused.
    const std::pair<const char*, void (*)(Image&)> cases[]{
        {"String is a number", [](Image& i) { put(i, WellKnown::StringClass, 3); }},
        {"String holds pointers", [](Image& i) { put(i, WellKnown::StringClass, global("Array")); }},
        {"Array holds bytes", [](Image& i) { put(i, WellKnown::ArrayClass, global("String")); }},
        {"Float holds pointers", [](Image& i) { put(i, WellKnown::FloatClass, global("Point")); }},
        {"Point has three fields", [](Image& i) { put(i, WellKnown::PointClass, global("Message")); }},
        {"FrameHandle is weak",
         [](Image& i) {
             put(i, WellKnown::FrameHandleClass, i.defineClass("WeakHandle", {Layout::Weak, 5}));
         }},
        {"Closure has three fixed fields",
         [](Image& i) { put(i, WellKnown::ClosureClass, global("CompiledMethod")); }},
        {"Box holds words", [](Image& i) { put(i, WellKnown::BoxClass, global("WordArray")); }},
        {"LargePositiveInteger holds words",
         [](Image& i) { put(i, WellKnown::LargePositiveIntegerClass, global("WordArray")); }},
        {"LargeNegativeInteger is nil",
         [](Image& i) { put(i, WellKnown::LargeNegativeIntegerClass, builder::nil); }},
        {"ByteArray holds pointers", [](Image& i) { put(i, WellKnown::ByteArrayClass, global("Array")); }},
        {"WordArray holds bytes", [](Image& i) { put(i, WellKnown::WordArrayClass, global("ByteArray")); }},
        {"Message has one field", [](Image& i) { put(i, WellKnown::MessageClass, global("Box")); }},
        {"Semaphore has no excess signals",
         [](Image& i) { put(i, WellKnown::SemaphoreClass, global("LinkedList")); }},
        {"Character has no fields", [](Image& i) { put(i, WellKnown::CharacterClass, global("Object")); }},
        {"Process is too small", [](Image& i) { put(i, WellKnown::LiveProcessClass, global("Semaphore")); }},
        {"SuspendedProcess is a string",
         [](Image& i) { put(i, WellKnown::SuspendedProcessClass, "SuspendedProcess"); }},
        {"StackChunk has no compact index",
         [](Image& i) {
             // The layout is that of a chunk, three fixed fields and then slots, but no compact
             // index is given, and the headers of chunks name their class by such an index.
             put(i, WellKnown::StackChunkClass, i.defineClass("LooseChunk", {Layout::FixedAndIndexed, 3}));
         }},
        {"Point's compact index names another class",
         [](Image& i) {
             // Point still carries its index, but place 7 of the table now leads to Rectangle, so
             // objects with that index in their headers would change their class.
             i.setField(i.field(i.add(global("WellKnownObjects")), index(WellKnown::CompactClasses)), 7,
                        global("Rectangle"));
         }},
        {"SmallInteger is a number", [](Image& i) { put(i, WellKnown::SmallIntegerClass, 1); }},
        {"CompiledMethod is an array",
         [](Image& i) {
             // Unlike the number in the case above, this is a real object with fields, so a check
             // for a pointer alone would not catch it.
             put(i, WellKnown::MethodClass, arrayOf({1, 2, 3}));
         }},
        {"a selector is a number", [](Image& i) { put(i, WellKnown::NotUnderstoodSelector, 7); }},
        {"the unwind selector is nil", [](Image& i) { put(i, WellKnown::UnwindSelector, builder::nil); }},
        {"the timer semaphore is a Point",
         [](Image& i) { put(i, WellKnown::TimerSemaphore, builder::pointOf(1, 2)); }},
        {"a Semaphore without its count",
         [](Image& i) {
             // The third field, the count of excess signals, is left out. The InputSemaphore
             // accepted below has a 0 there.
             put(i, WellKnown::LowSpaceSemaphore, instanceOf("Semaphore", {builder::nil, builder::nil}));
         }},
        {"too few special selectors",
         [](Image& i) { put(i, WellKnown::SpecialSelectors, arrayOf(builder::Literals(67))); }},
        {"too few characters",
         [](Image& i) { put(i, WellKnown::CharacterTable, arrayOf(builder::Literals(255))); }},
    };
    for (const auto& [what, spoil] : cases) {
        Image image;
        spoil(image);
        EXPECT_EQ(refusalOf(image.bytes()), ReadFailed) << what;
    }

    // The other side of the check, with the changes made together in one image: a refusal of any
    // of them would fail the test.
    Image image;
    put(image, WellKnown::InputSemaphore, instanceOf("Semaphore", {builder::nil, builder::nil, 0}));
    put(image, WellKnown::DisplayForm, 5);
    put(image, WellKnown::ExternalObjects, builder::nil);
    image.setWellKnown(8, 9);  // a place that the core does not use
    EXPECT_EQ(refusalOf(image.bytes()), "") << "what the core checks where it uses it";
}

// A running image can get into these states and save itself, so they must not cost the user the image.
TEST_F(ImageFile, OdditiesThatDoNoHarmAreAccepted) {
    const std::pair<const char*, void (*)(Image&)> cases[]{
        {"more well-known objects",
         [](Image& i) { i.record(i.add(global("WellKnownObjects"))).fields.resize(90); }},
        {"a Semaphore with junk",
         [](Image& i) {
             // Its links lead to no processes, but its count is a number, and no well-known place
             // holds it.
             i.add(instanceOf("Semaphore", {5, "junk", 0}));
         }},
        {"a Semaphore with a cycle",
         [](Image& i) {
             // The process is its own next link, and the Semaphore has it as both first and last.
             // A walk along the links that stops at nil would never end here.
             const Object process = i.add(instanceOf("Process", builder::Literals(8)));
             i.setField(process, 0, process);
             i.add(instanceOf("Semaphore", {process, process, 0}));
         }},
        {"a process resumed twice", [](Image& i) { i.setField(idleProcess(i), 0, idleProcess(i)); }},
        {"a chunk that never ran", [](Image& i) { i.add(instanceOf("StackChunk", builder::Literals(9))); }},
        {"a chunk that claims too much",
         [](Image& i) {
             // The stack pointer claims 99 slots where there is one. An image may hold such a
             // chunk if it is not the running one, while loadSegment refuses the like.
             i.add(instanceOf("StackChunk", {99, 0, 0, "top"}));
         }},
    };
    for (const auto& [what, change] : cases) {
        Image image;
        change(image);
        ASSERT_EQ(refusalOf(image.bytes()), "") << what;
        EXPECT_EQ(heapFault(), "") << what;
    }
}

// Flips the bits of the added objects one at a time. The load must either refuse the file or give
// a heap that stays sound through a collection.
TEST_F(ImageFile, DamageToAnyBitOfAnObjectIsRefusedOrHarmless) {
    Image image = testImage();
    // The added objects are written after the kernel's, so the size of the file without them is
    // the offset at which they begin.
    const Bytes kernel = image.bytes();
    // A weak object, a long run of zero bytes, and a chunk with one slot in use: true is below the
    // stack pointer and false beyond it.
    image.setWellKnown(AnchorIndex,
                       arrayOf({instanceOf("WeakHolder", {1, "", "weak"}), builder::zeroBytes(252),
                                instanceOf("StackChunk", {1, 0, 0, true, false})}));
    const Bytes file = image.bytes();
    int refusals = 0;
    for (size_t offset = kernel.size(); offset < file.size(); offset += WordSize) {
        // Shifting the top bit out leaves 0, which ends the loop after 32 rounds. Words of 0 are
        // passed over: the 252 zero bytes are 63 words, and would cost 2016 loads.
        for (uint32_t bit = 1; bit != 0 && wordIn(file, offset) != 0; bit <<= 1) {
            const std::string refusal = refusalOf(withWord(file, offset, wordIn(file, offset) ^ bit));
            // Nothing is loaded after a refusal, so there is no heap to check.
            if (refusal == ReadFailed) {
                ++refusals;
                continue;
            }
            // Joined so that one check covers both: another fatal message fails it as well as a
            // fault in the heap.
            ASSERT_EQ(refusal + heapFault(), "") << offset << " " << bit;
            // The collection follows references and sizes, so damage that the load let through can
            // come to light here.
            collectAll();
            ASSERT_EQ(heapFault(), "") << offset << " " << bit;
        }
    }
    // Without this the test would pass even if the loop found no word to damage.
    EXPECT_GT(refusals, 300);
    loadTestHeap();
}

}  // namespace
}  // namespace gorvel::test
