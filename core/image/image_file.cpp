// Reading an image file.
#include "core/image/image_file.h"

#include <array>
#include <bit>
#include <cstddef>
#include <optional>
#include <string>

#include "core/image/foreign_objects.h"
#include "core/image/image_check.h"
#include "core/image/image_header.h"
#include "core/image/process_classes.h"
#include "core/interpreter/fatal_error.h"
#include "core/interpreter/interpreter.h"
#include "core/interpreter/registers.h"
#include "core/memory/heap_size.h"
#include "core/memory/remembered_set.h"
#include "gorvel/numeric.h"

namespace gorvel::core {
namespace {

// The least free space with which an image is started.
constexpr uint64_t MinimumFreeBytes = 100000;
// Stands in for a zero lastHash in the image's header.
constexpr uint32_t DefaultLastHash = 999;

// Cleared when a load begins and set as its last step, so a load that ends in a refusal never sets
// it.
bool isLoaded = false;

// Where the header begins, counted from the start of the file, and whether its words and the heap
// data need their bytes reversed.
struct ImagePlace {
    uint64_t offset;
    bool isSwapped;
};

[[noreturn]] void refuseDamagedImage() { fatalError("Read failed or premature end of image file"); }

// `version` is the word at the requested offset, as read, even when the one behind the prefix was
// tried too.
[[noreturn]] void refuseVersion(uint32_t version) {
    host::ioPrint("This interpreter (vers. " + std::to_string(ImageFormatVersion) +
                  " cannot read image file (vers. " + std::to_string(static_cast<int32_t>(version)) +
                  "\nHit CR to quit");
    host::ioWaitForCharacter();
    host::ioExit(FatalExitStatus);
}

bool fileHolds(host::ImageFileHandle file, uint64_t offset, uint64_t bytes) {
    const uint64_t size = host::imageFileSize(file);
    // Subtracting after the first test cannot wrap, as adding offset and bytes could. With size
    // 100 and offset 90, 20 bytes are refused because only 10 remain.
    return offset <= size && bytes <= size - offset;
}

// What is not there is not asked for, since the host would offer the user to try again.
bool readAt(host::ImageFileHandle file, uint64_t offset, void* buffer, size_t bytes) {
    if (!fileHolds(file, offset, bytes)) return false;
    host::imageFileSeek(file, offset);
    return host::imageFileRead(buffer, 1, bytes, file) == bytes;
}

// The version word also reveals the byte order: 9804 is 0x0000264C, and a machine of the other
// order reads it as 0x4C260000.
std::optional<ImagePlace> placeOfVersion(uint32_t word, uint64_t offset) {
    if (isImageFormatVersion(word)) return ImagePlace{offset, false};
    if (isImageFormatVersion(reverseBytes(word))) return ImagePlace{offset, true};
    return std::nullopt;
}

ImagePlace probeImageVersion(host::ImageFileHandle file, uint64_t offset) {
    uint32_t version = 0;
    if (!readAt(file, offset, &version, sizeof version)) refuseDamagedImage();
    std::optional<ImagePlace> place = placeOfVersion(version, offset);

    uint32_t afterPrefix = 0;
    // Only a search from the start of the file looks behind a prefix. A file too short for that is
    // reported by its first word, not as damaged.
    if (!place && offset == 0 && readAt(file, ImagePrefixSize, &afterPrefix, sizeof afterPrefix))
        place = placeOfVersion(afterPrefix, ImagePrefixSize);
    if (!place) refuseVersion(version);
    return *place;
}

ImageFileHeader readHeader(host::ImageFileHandle file, ImagePlace place) {
    // The nine words in use, 36 bytes. The rest of `words` stays zero, so a header need not be the
    // full 64 bytes long.
    constexpr size_t UsedBytes = offsetof(ImageFileHeader, unused);
    std::array<uint32_t, sizeof(ImageFileHeader) / WordSize> words{};
    if (!readAt(file, place.offset, words.data(), UsedBytes)) refuseDamagedImage();
    if (place.isSwapped) reverseWords(words);

    const auto header = std::bit_cast<ImageFileHeader>(words);
    // A smaller headerSize would make the heap data overlap these fields. The data's extent is
    // checked here, before any heap is reserved for it.
    if (header.headerSize < UsedBytes || !fileHolds(file, place.offset + header.headerSize, header.dataSize))
        refuseDamagedImage();
    return header;
}

void reserveHeap(uint32_t dataSize, uint64_t heapSize) {
    // The sum is made in 64 bits, so a huge dataSize cannot wrap to a small minimum.
    const uint64_t minimum = dataSize + MinimumFreeBytes;
    if (heapSize < minimum) fatalError("Insufficient memory for this image");
    std::byte* const base = host::reserveObjectMemory(minimum, heapSize);
    if (base == nullptr || heapSize > host::MaxHeapReservation)
        fatalError("Failed to allocate memory for the heap");
    // The bound on heapSize just tested keeps this cast from losing bits.
    resetHeap(base, static_cast<uint32_t>(heapSize));
}

// Needs the heap that adoptImageData accepted: its checks ensure that the scheduler, its lists and
// the active process have the fields used here.
void resumeActiveProcess() {
    setAllProcessClasses(WellKnown::LiveProcessClass);
    const Oop process = fieldOf(scheduler(), SchedulerField::ActiveProcess);
    storeField(process, ProcessField::ClearedOnActivation, heap.nilObject);
    loadActiveRegisters(process);
}

}  // namespace

uint32_t loadImageFile(host::ImageFileHandle file, uint64_t heapSize, uint64_t offset) {
    isLoaded = false;
    const ImagePlace place = probeImageVersion(file, offset);
    const ImageFileHeader header = readHeader(file, place);
    reserveHeap(header.dataSize, heapSize);
    // The data is adopted only once it has been read whole, and the heap must be reserved by then,
    // since both steps work at memoryStart.
    if (!readAt(file, place.offset + header.headerSize, pointerTo(memoryStart), header.dataSize) ||
        !adoptImageData(header, place.isSwapped))
        refuseDamagedImage();

    heap.lastHash = header.lastHash != 0 ? header.lastHash : DefaultLastHash;
    imageSettings = {header.savedWindowSize, header.fullScreenFlag != 0, header.imageParameter};
    resetInterpreter();
    resumeActiveProcess();
    isLoaded = true;
    return header.dataSize;
}

bool isImageLoaded() { return isLoaded; }

}  // namespace gorvel::core
