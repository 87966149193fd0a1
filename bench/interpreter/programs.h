// The interpreter's benchmark programs. Each has a twin of the same name in programs.lua.
#pragma once

#include <span>

#include "tools/imagebuilder/image.h"

namespace gorvel::bench {

struct Program {
    const char* name;
    // Defines the method `run` for nil. It answers a SmallInteger, which the twin must arrive at too.
    void (*define)(builder::Image& image);
};

std::span<const Program> integerPrograms();
std::span<const Program> floatPrograms();

}  // namespace gorvel::bench
