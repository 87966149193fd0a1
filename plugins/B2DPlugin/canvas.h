// What rendering needs besides the work buffer. A primitive supplies the parts that its steps use.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pixel_runs.h"

namespace gorvel::b2d {

struct Canvas {
    std::span<uint32_t> span;                      // one row of pixels; the header has its size
    std::vector<std::span<const uint32_t>> forms;  // the bits that bitmap fills draw from
    void (*showRow)(int32_t left, int32_t right, int32_t y) = nullptr;
    RunAdder adder{};     // what the span has yet to receive
    StaleRun stale{};     // and what it has yet to lose
    ShareTable shares{};  // what a bitmap fill has made of its row
};

}  // namespace gorvel::b2d
