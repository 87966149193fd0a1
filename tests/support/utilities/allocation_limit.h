// Allocation that fails, as it does on a machine that has run out of memory.
//
// A program that links gorvel_allocation_limit gets its own operator new and delete, over malloc and free.
// While a call runs under a limit, every request of its thread for more than that many bytes throws
// std::bad_alloc, so a test can show what a primitive does when the memory for a large input cannot be had.
// A limit can instead refuse one request, counted from the start of the call, whatever its size, so that a
// test can run out of memory at each step of a call in turn. Other threads, and the test's own checks
// afterwards, are not limited. The sanitizers cannot show it: their allocator ends the program instead of
// throwing.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace gorvel::test {

// Both run the work under a limit, and answer how many requests were refused. The work's requests are
// numbered from 1.
size_t refusalsDuring(size_t largestRequest, const std::function<void()>& work);
size_t refusalsOfRequest(size_t refusedRequest, const std::function<void()>& work);

template <class Answer>
struct LimitedCall {
    Answer answer;
    size_t refusals;
};

template <class Call>
LimitedCall<std::invoke_result_t<Call&>> underAllocationLimit(size_t largestRequest, Call&& call) {
    std::optional<std::invoke_result_t<Call&>> answer;
    const size_t refusals = refusalsDuring(largestRequest, [&] { answer.emplace(call()); });
    return {std::move(*answer), refusals};
}

// The same with only the call's request of that number refused, whatever its size. A call that makes fewer
// requests is refused none.
template <class Call>
LimitedCall<std::invoke_result_t<Call&>> refusingRequest(size_t refusedRequest, Call&& call) {
    std::optional<std::invoke_result_t<Call&>> answer;
    const size_t refusals = refusalsOfRequest(refusedRequest, [&] { answer.emplace(call()); });
    return {std::move(*answer), refusals};
}

// Whether a primitive failed under the limit, and for that reason: a request was refused.
template <class Call>
testing::AssertionResult failsForWantOfMemory(size_t largestRequest, Call&& call) {
    const auto [answer, refusals] = underAllocationLimit(largestRequest, call);
    if (answer.failed() && refusals > 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "it answered " << answer << " after " << refusals
                                       << " refusals of more than " << largestRequest << " bytes";
}

}  // namespace gorvel::test
