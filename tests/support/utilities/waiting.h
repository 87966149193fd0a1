// Waiting for a condition, which is how a test stays reliable on a busy machine.
#pragma once

#include <chrono>
#include <thread>

namespace gorvel::test {

using TimeLimit = std::chrono::milliseconds;

// Long enough that only what hangs reaches it.
constexpr TimeLimit GenerousLimit = std::chrono::seconds{90};

// Answers whether the condition came true within the limit.
template <class Condition>
[[nodiscard]] bool eventually(Condition&& condition, TimeLimit limit = GenerousLimit) {
    constexpr std::chrono::milliseconds Pause{5};
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(Pause);
    }
    return true;
}

}  // namespace gorvel::test
