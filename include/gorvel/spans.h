// Spans cut without a check that fails: for lengths that the data decides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace gorvel {

// The elements from an offset on, counted from 0. Past the end there are none.
template <class T>
std::span<T> elementsFrom(std::span<T> elements, uint64_t offset) {
    return offset < elements.size() ? elements.subspan(static_cast<size_t>(offset)) : std::span<T>{};
}

}  // namespace gorvel
