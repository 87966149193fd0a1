// How far a primitive gets with its operands, seen from the operations table. The sweep steers by it, and so
// needs to be told nothing about any primitive.
#pragma once

#include <cstdint>
#include <string_view>
#include <tuple>
#include <vector>

#include "tools/imagebuilder/literal.h"

namespace gorvel::test {

struct Progress {
    bool succeeded = false;
    builder::Literal answer;  // if it could be a handle
    bool refusedArgumentCount = false;
    // A primitive reads all that it needs for a stage of its work, and then asks whether it has failed.
    int stagesPassed = 0;
    int checksFailed = 0;
    // The receiver is operand 0.
    std::vector<size_t> operandsRead;

    auto rank() const { return std::tuple{succeeded, stagesPassed, operandsRead.size(), -checksFailed}; }
};

// Within the heap a sanitizer cannot tell where one object ends. So a primitive can be lent copies of its
// operands' words and bytes, each in a block of its own; what it writes to them is lost.
enum class Bodies { InTheHeap, Lent };

// A call on the Machine, which throws if the primitive breaks the protocol.
Progress watchCall(std::string_view module, std::string_view function, const builder::Literals& operands,
                   Bodies bodies);

}  // namespace gorvel::test
