// Laying objects out as an image file. None of this is shared with the core, so that it checks the loader.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "tools/imagebuilder/literal.h"
#include "tools/imagebuilder/shape.h"

namespace gorvel::builder {

// A SmallInteger, or an object of an image that is being built.
class Object {
public:
    // The first object of every image, which is nil.
    Object() = default;

    static Object at(size_t index) { return {false, static_cast<int32_t>(index)}; }
    static Object smallInteger(int32_t value) { return {true, value}; }

    bool isSmallInteger() const { return isSmallInteger_; }
    int32_t value() const { return number_; }
    size_t index() const { return static_cast<size_t>(number_); }

    operator Literal() const { return isSmallInteger_ ? Literal{number_} : Literal::ofReference(number_); }
    bool operator==(const Object&) const = default;

private:
    Object(bool isSmall, int32_t number) : isSmallInteger_(isSmall), number_(number) {}

    bool isSmallInteger_ = false;
    int32_t number_ = 0;
};

struct ObjectRecord {
    Object aClass = {};
    Shape shape = {};
    uint32_t identityHash = 0;
    std::vector<Object> fields = {};
    std::vector<uint8_t> data = {};  // bytes, or words as this machine stores them
};

struct FileOptions {
    std::endian byteOrder = std::endian::little;
    uint32_t base = 0x400000;  // where the heap is supposed to have been
    uint32_t prefixSize = 0;   // the loader looks behind a prefix of 512 bytes
    uint32_t headerSize = 64;
    uint32_t lastHash = 0;
    uint16_t windowWidth = 640;
    uint16_t windowHeight = 480;
    bool fullScreen = false;
    int32_t imageParameter = 0;
};

// The objects lie in the file in the order given.
std::vector<uint8_t> writeImageFile(std::span<const ObjectRecord> objects, Object wellKnownObjects,
                                    const FileOptions& options);

}  // namespace gorvel::builder
