// How the rasterizer's records, which all lie in the heap, point at each other.
//
// An address is one 32-bit word in every build. Like a reference it is a position in the heap, and 0 is none.
#pragma once

#include <cstdint>

#include "gorvel/oop.h"

namespace gorvel::soft3d {

// Where position 0 would lie in memory.
inline uintptr_t heapOrigin = 0;

// Any object tells where the heap is: its reference is the position of the header word just before its body.
inline void findHeapOrigin(Oop object, const void* body) {
    heapOrigin = reinterpret_cast<uintptr_t>(body) - sizeof(Oop) - object;
}

template <class T>
struct Address {
    uint32_t word = 0;

    explicit operator bool() const { return word != 0; }
    bool operator==(const Address&) const = default;

    T* get() const { return reinterpret_cast<T*>(heapOrigin + word); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
};

template <class T>
Address<T> addressOf(T* record) {
    return {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record) - heapOrigin)};
}

// The first of the elements that follow a header in its word array.
template <class Element, class Header>
Element* after(Header* header) {
    return reinterpret_cast<Element*>(header + 1);
}

}  // namespace gorvel::soft3d
