// The fixture for tests of primitives: a fresh Machine for each test, and a check of the heap after it.
//
//     GORVEL_MODULE_SUITE(FloatArrays, "FloatArrayPlugin");
//
//     TEST_P(FloatArrays, ReadsAnElement) { EXPECT_EQ(call("primitiveAt", std::vector{1.5F}, 1), 1.5); }
#pragma once

#include <gtest/gtest.h>

#include "tests/support/heap_check.h"
#include "tests/support/machine.h"
#include "tests/support/machine_host.h"

namespace gorvel::test {

class ModuleTest : public testing::TestWithParam<Collection>, public Machine {
public:
    explicit ModuleTest(std::string_view module = {}) : Machine(module, GetParam()) {}
    ~ModuleTest() override {
        EXPECT_EQ(heapFault(), "");
        if (HasFailure() && !capturedOutput().empty())
            ADD_FAILURE() << "The core printed:\n" << capturedOutput();
    }

    // For a test that has to do less while every allocation is slow.
    static bool collectsAtEveryAllocation() { return GetParam() == Collection::AtEveryAllocation; }
};

inline std::ostream& operator<<(std::ostream& out, Collection collection) {
    return out << (collection == Collection::WhenDue ? "Plainly" : "Collecting");
}

}  // namespace gorvel::test

// Runs each TEST_P of the fixture twice: plainly, and with a collection at every allocation.
#define GORVEL_RUN_BOTH_WAYS(Fixture)                                                          \
    INSTANTIATE_TEST_SUITE_P(, Fixture,                                                        \
                             ::testing::Values(::gorvel::test::Collection::WhenDue,            \
                                               ::gorvel::test::Collection::AtEveryAllocation), \
                             ::testing::PrintToStringParamName())

// Declares a fixture that needs nothing of its own.
#define GORVEL_MODULE_SUITE(Fixture, module)      \
    struct Fixture : ::gorvel::test::ModuleTest { \
        Fixture() : ModuleTest(module) {}         \
    };                                            \
    GORVEL_RUN_BOTH_WAYS(Fixture)
