/*
 * Lays out object records as a file of prefix, header and heap. The constructor passes over all
 * the objects first to fix their addresses, because a field may refer to an object that comes
 * later. The second pass must write exactly the sizes that the first one counted, so both take
 * them from `headerKindOf` and `sizeOf`.
 */
#include "tools/imagebuilder/heap_writer.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace gorvel::builder {

namespace {

constexpr uint32_t FormatVersion = 9804;
constexpr uint32_t WordSize = 4;
constexpr uint32_t LeastSizeInSizeWord = 256;
constexpr uint32_t UnusedBytesShift = 8;
constexpr uint32_t HashShift = 17;

// The kind fills the two lowest bits of every header word, which sizes leave free as multiples of
// four.
enum HeaderKind : uint32_t { WithSizeAndClass = 0, WithClass = 1, Alone = 3 };

uint32_t unusedBytes(const ObjectRecord& object) {
    // 5 bytes need 3 more to fill a word; the outer remainder turns 4 into 0 when 8 bytes fit
    // exactly.
    return (WordSize - static_cast<uint32_t>(object.data.size()) % WordSize) % WordSize;
}

// The size of the base header and the body.
uint32_t sizeOf(const ObjectRecord& object) {
    return static_cast<uint32_t>((1 + object.fields.size()) * WordSize + object.data.size()) +
           unusedBytes(object);
}

HeaderKind headerKindOf(const ObjectRecord& object) {
    // Size is decisive: a large object gets a class word even if its class is compact.
    if (sizeOf(object) >= LeastSizeInSizeWord) return WithSizeAndClass;
    return object.shape.compactIndex == 0 ? WithClass : Alone;
}

uint32_t bytesBeforeBaseHeader(HeaderKind kind) {
    return kind == WithSizeAndClass ? 2 * WordSize : kind == WithClass ? WordSize : 0;
}

class Writer {
public:
    Writer(std::span<const ObjectRecord> objects, const FileOptions& options) : options_(options) {
        for (const ObjectRecord& object : objects) {
            heapSize_ += bytesBeforeBaseHeader(headerKindOf(object));
            // An address is that of the base header, behind any size and class words. If the first
            // object takes 8 bytes at 0x400000 and the second has a class word, the second lies at
            // 0x40000C.
            addresses_.push_back(options.base + heapSize_);
            heapSize_ += sizeOf(object);
        }
        file_.reserve(size_t{options.prefixSize} + options.headerSize + heapSize_);
    }

    void writeHeader(Object wellKnownObjects) {
        file_.resize(options_.prefixSize);
        // 640 by 480 becomes 0x028001E0.
        const uint32_t windowSize = uint32_t{options_.windowWidth} << 16 | options_.windowHeight;
        for (const uint32_t word :
             {FormatVersion, options_.headerSize, heapSize_, options_.base, wordFor(wellKnownObjects),
              options_.lastHash, windowSize, uint32_t{options_.fullScreen},
              static_cast<uint32_t>(options_.imageParameter)})
            writeWord(word);
        // The nine words above take 36 bytes, and zeros fill the rest. A `headerSize` below 36
        // would cut words off.
        file_.resize(size_t{options_.prefixSize} + options_.headerSize);
    }

    void writeObject(const ObjectRecord& object) {
        const HeaderKind kind = headerKindOf(object);
        if (kind == WithSizeAndClass) writeWord(sizeOf(object) | kind);
        if (kind != Alone) writeWord(wordFor(object.aClass) | kind);
        // The size bits stay 0 if a size word precedes.
        writeWord(kind | (kind == WithSizeAndClass ? 0 : sizeOf(object)) | object.shape.headerBits() |
                  unusedBytes(object) << UnusedBytesShift | object.identityHash << HashShift);

        for (const Object field : object.fields) writeWord(wordFor(field));
        // Words are held in this machine's order and may need swapping, whereas bytes keep theirs
        // and are padded.
        if (object.shape.layout == Layout::Words) {
            writeWords(object.data);
        } else {
            file_.insert(file_.end(), object.data.begin(), object.data.end());
            file_.resize(file_.size() + unusedBytes(object));
        }
    }

    std::vector<uint8_t> takeFile() { return std::move(file_); }

private:
    uint32_t wordFor(Object object) const {
        // The lowest bit marks an integer: 3 becomes 7, and -1 becomes 0xFFFFFFFF. The arithmetic
        // is unsigned, so it wraps without undefined behaviour.
        return object.isSmallInteger() ? static_cast<uint32_t>(object.value()) * 2 + 1
                                       : addresses_.at(object.index());
    }

    void writeWord(uint32_t word) {
        auto bytes = std::bit_cast<std::array<uint8_t, WordSize>>(word);
        if (options_.byteOrder != std::endian::native) std::ranges::reverse(bytes);
        for (const uint8_t byte : bytes) file_.push_back(byte);
    }

    void writeWords(std::span<const uint8_t> data) {
        for (size_t offset = 0; offset < data.size(); offset += WordSize) {
            uint32_t word = 0;
            std::memcpy(&word, &data[offset], WordSize);
            writeWord(word);
        }
    }

    // Only a reference, so the options must outlive the writer.
    const FileOptions& options_;
    std::vector<uint32_t> addresses_;
    uint32_t heapSize_ = 0;
    std::vector<uint8_t> file_;
};

}  // namespace

std::vector<uint8_t> writeImageFile(std::span<const ObjectRecord> objects, Object wellKnownObjects,
                                    const FileOptions& options) {
    Writer writer{objects, options};
    writer.writeHeader(wellKnownObjects);
    for (const ObjectRecord& object : objects) writer.writeObject(object);
    return writer.takeFile();
}

}  // namespace gorvel::builder
