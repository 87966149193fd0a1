// Replaces every operator new and delete that takes no alignment, so that all of them agree on malloc.
#include "allocation_limit.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace gorvel::test {
namespace {

std::atomic<size_t> largestRequest{SIZE_MAX};
std::atomic<size_t> refused{0};

void* allocate(size_t size) {
    if (size > largestRequest.load(std::memory_order_relaxed)) {
        refused.fetch_add(1, std::memory_order_relaxed);
        throw std::bad_alloc{};
    }
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) throw std::bad_alloc{};
    return memory;
}

void* allocateOrNull(size_t size) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

AllocationLimit::AllocationLimit(size_t largest) : previous_(largestRequest.exchange(largest)) {
    refused.store(0);
}

AllocationLimit::~AllocationLimit() { largestRequest.store(previous_); }

size_t AllocationLimit::refusals() { return refused.load(); }

}  // namespace gorvel::test

// NOLINTBEGIN(misc-new-delete-overloads)
void* operator new(size_t size) { return gorvel::test::allocate(size); }
void* operator new[](size_t size) { return gorvel::test::allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return gorvel::test::allocateOrNull(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return gorvel::test::allocateOrNull(size);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
// NOLINTEND(misc-new-delete-overloads)
