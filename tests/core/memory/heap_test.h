// The fixture for tests of the object memory. Every test must leave the heap sound.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/core/memory/test_heap.h"
#include "tests/support/heap_check.h"

namespace gorvel::test {

class HeapTest : public ::testing::Test {
protected:
    void SetUp() override { loadTestHeap(); }
    void TearDown() override { EXPECT_EQ(heapFault(), ""); }
};

// Runs an action that must end the program with this message, and starts afresh.
inline void expectFatal(const std::string& message, const std::function<void()>& action) {
    EXPECT_THAT(fatalOutputOf(action), ::testing::StartsWith("\n" + message + "\n\n"));
    loadTestHeap();
}

}  // namespace gorvel::test
