// Checking the headers of objects from outside, and changing their byte order.
#include "core/image/foreign_objects.h"

#include "gorvel/numeric.h"

namespace gorvel::core {
namespace {

constexpr uint32_t UnusedHeaderBit = 1U << 29;

// Answers the end of an object whose chunk begins with the word `first`; or 0, if its header words contradict
// each other or it does not end by `end`.
Address checkedEndOf(Oop object, uint32_t first, Address end, uint32_t forbiddenBits) {
    const uint32_t header = headerOf(object);
    const HeaderType type = headerTypeOf(first);
    if ((header & (forbiddenBits | HeaderTypeBits)) != type || impliedHeaderType(header) != type) return 0;
    if (type == HeaderTypeBig && headerTypeOf(classWordOf(object)) != type) return 0;

    const uint32_t size = chunkByteSize(object, header);
    if (size > end - object) return 0;
    if (size <= WordSize) {
        const Format format = formatOfHeader(header);
        if (size == 0 || format != baseFormat(format)) return 0;  // unused bytes need a last word
    }
    return object + size;
}

}  // namespace

std::optional<AddressSet> findObjects(Address start, Address end, ObjectSource source) {
    const uint32_t forbiddenBits =
        MarkBit | UnusedHeaderBit | (source == ObjectSource::Segment ? RootBit : 0);
    AddressSet objects;
    objects.reset(start, end);
    for (Address chunk = start; chunk != end;) {
        const uint32_t first = wordAt(chunk);
        if (isFreeWord(first)) {
            const uint32_t size = sizeOfFreeWord(first);
            if (source == ObjectSource::Segment || size == 0 || size > end - chunk) return std::nullopt;
            chunk += size;
            continue;
        }
        const Oop object = chunk + extraBytesOfHeader(first);
        chunk = object < end ? checkedEndOf(object, first, end, forbiddenBits) : 0;
        if (chunk == 0) return std::nullopt;
        objects.insert(object);
    }
    return objects;
}

void reverseWords(std::span<uint32_t> words) {
    for (uint32_t& word : words) word = reverseBytes(word);
}

void reverseByteObjects(const AddressSet& objects) {
    objects.forEach([](Oop object) {
        if (isByteFormat(formatOf(object))) reverseWords(wordsOf(object));
    });
}

}  // namespace gorvel::core
