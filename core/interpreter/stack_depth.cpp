/*
 * Works out the operand depth by walking the bytecodes forward from the start and adding up stack
 * effects along one path at a time. A conditional branch leaves its fall-through on a list, and a
 * path that dies is replaced by the last one left there.
 */
#include "core/interpreter/stack_depth.h"

#include <vector>

#include "core/interpreter/bytecodes.h"

namespace gorvel::core {
namespace {

constexpr size_t MaxOpenBranches = 30;

struct Path {
    size_t position;
    int32_t depth;
};

// A longer jump holds its distance high byte first: 1 and 44 give 300.
size_t distanceOf(std::span<const uint8_t> jump) {
    return jump.size() == 2 ? jump[1] : jump[1] << 8 | jump[2];
}

}  // namespace

std::optional<int32_t> stackDepthAtPc(std::span<const uint8_t> bytecodes, int32_t pc) {
    // A pc of 5 means index 4, so the bytes 0 to 3 are walked; a pc of 1 or less gives depth 0.
    const size_t end = pc > 1 ? pc - 1 : 0;
    if (end > bytecodes.size()) return std::nullopt;

    // What was a dead end once is one again; without this, each conditional would double the work.
    std::vector<bool> visited(end);
    std::vector<Path> openBranches;
    Path path{0, 0};
    while (path.position < end) {
        const BytecodeInfo& info = bytecodeInfo[bytecodes[path.position]];
        bool goesOn = !visited[path.position] && info.flow != Flow::Leave &&
                      path.position + info.length <= bytecodes.size();
        visited[path.position] = true;
        if (goesOn) {
            const auto instruction = bytecodes.subspan(path.position, info.length);
            path = {path.position + info.length, path.depth + info.stackEffect(instruction.back())};
            if (info.flow == Flow::Next) continue;

            const size_t target = path.position + distanceOf(instruction);
            // A jump over the wanted byte ends the path, but a conditional one can still fall
            // through to it.
            if (target > end) {
                goesOn = info.flow == Flow::Branch;
            } else {
                if (info.flow == Flow::Branch) openBranches.push_back(path);
                if (openBranches.size() > MaxOpenBranches) return std::nullopt;
                path.position = target;
            }
        }
        if (goesOn) continue;
        if (openBranches.empty()) return std::nullopt;
        path = openBranches.back();
        openBranches.pop_back();
    }
    return path.depth;
}

}  // namespace gorvel::core
