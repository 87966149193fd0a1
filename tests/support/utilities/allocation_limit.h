// Allocation that fails, as it does on a machine that has run out of memory.
//
// A program that links gorvel_allocation_limit gets its own operator new and delete, over malloc and free.
// While an AllocationLimit lives, every request for more than its number of bytes throws std::bad_alloc, so a
// test can show what a primitive does when the memory for a large input cannot be had. The sanitizers cannot
// show it: their allocator ends the program instead of throwing.
#pragma once

#include <cstddef>

namespace gorvel::test {

class AllocationLimit {
public:
    explicit AllocationLimit(size_t largestRequest);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

    // How many requests were refused since it began.
    static size_t refusals();

private:
    size_t previous_;
};

}  // namespace gorvel::test
