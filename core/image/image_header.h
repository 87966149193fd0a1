// The header of an image file, in the byte order of the machine that wrote it. The heap's objects follow.
#pragma once

#include <array>
#include <cstdint>

#include "core/memory/object.h"

namespace gorvel::core {

struct ImageFileHeader {
    uint32_t formatVersion;
    uint32_t headerSize;
    uint32_t dataSize;
    Address savedBase;  // where the heap began; the references in the file are relative to it
    Oop wellKnownObjects;
    uint32_t lastHash;
    uint32_t savedWindowSize;
    uint32_t fullScreenFlag;
    int32_t imageParameter;
    std::array<uint32_t, 7> unused;
};

static_assert(sizeof(ImageFileHeader) == 64);

}  // namespace gorvel::core
