// Replaces every operator new and delete that takes no alignment, so that all of them agree on malloc.
#include "allocation_limit.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace gorvel::test {
namespace {

// Of the thread that runs the call under test.
thread_local size_t largestRequest = SIZE_MAX;
thread_local size_t refusedRequest = 0;  // none
thread_local size_t requests = 0;
thread_local size_t refused = 0;

void* allocate(size_t size) {
    // With a largest request of 100, 100 bytes pass and 101 are refused. With request 3 refused,
    // the first two pass, the third throws and the fourth passes again, as the count has moved on.
    // Requests are counted only while such a number is set.
    if (size > largestRequest || (refusedRequest != 0 && ++requests == refusedRequest)) {
        ++refused;
        throw std::bad_alloc{};
    }
    // malloc may answer null for 0 bytes, which would look like exhausted memory, and operator new
    // must not return null.
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) throw std::bad_alloc{};
    return memory;
}

// The nothrow forms go through allocate too, so their refusals are counted like the others before
// becoming null.
void* allocateOrNull(size_t size) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Lifts the limit however the work ends.
class Limit {
public:
    // Keeps the earlier limits for the destructor to put back. The counts start again from 0, so
    // the first request of the work is number 1.
    Limit(size_t largest, size_t refusing)
        : previousLargest_(std::exchange(largestRequest, largest)),
          previousRefused_(std::exchange(refusedRequest, refusing)) {
        requests = refused = 0;
    }
    ~Limit() {
        largestRequest = previousLargest_;
        refusedRequest = previousRefused_;
    }
    Limit(const Limit&) = delete;
    Limit& operator=(const Limit&) = delete;

private:
    size_t previousLargest_;
    size_t previousRefused_;
};

}  // namespace

size_t refusalsDuring(size_t largest, const std::function<void()>& work) {
    const Limit limit{largest, 0};
    work();
    return refused;
}

size_t refusalsOfRequest(size_t refusing, const std::function<void()>& work) {
    // No size exceeds SIZE_MAX, so only the number can cause a refusal here.
    const Limit limit{SIZE_MAX, refusing};
    work();
    return refused;
}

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
// Called when a constructor throws after a nothrow new, so it has to release malloc's memory as
// well.
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
// NOLINTEND(misc-new-delete-overloads)
