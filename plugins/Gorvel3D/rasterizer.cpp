// A run of the rasterizer: the objects, and the loop over the lines.
#include "rasterizer.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "edges.h"
#include "scan_line.h"

namespace gorvel::soft3d {
namespace {

using Object = B3DPrimitiveObject;

// Draws a set of objects from the top line down. The arrays are checked and their addresses
// renewed before anything follows them; then the objects are sorted and linked. On each line the
// faces that start there add their edges, which are merged into the active ones, drawn and moved
// on to the next line. An object leaves the list once its last face is added, while its edges live
// on in the table, so the run ends when both are empty.
constexpr int32_t NoLine = std::numeric_limits<int32_t>::max();

std::optional<WorkAreas> b3dCheckAndRelocateState(const B3DRasterizerState& state) {
    if (!std::ranges::all_of(state.objectArrays, checkAndRelocateObject)) return std::nullopt;
    return checkAndRelocateAreas(state.workArrays);
}

// Sorts by top line, then by left side: (minY, minX) of (10, 5), (3, 8), (3, 2) becomes (3, 2),
// (3, 8), (10, 5). Equal objects keep their order.
void b3dSortObjects(std::span<Address<Object>> objects) {
    std::ranges::stable_sort(objects, {}, [](Address<Object> object) {
        return std::pair{object->minY, object->minX};
    });
}

void prepare(Object& object, std::span<const B3DPrimitiveTexture> textures) {
    object.flags &= ~(Object::Active | Object::Done);
    object.next = object.previous = {};
    object.nextFace = 0;
    // Zeroing the count keeps a second run from dropping faces again: 10 faces with 2 invalid
    // become 8, and stay 8.
    object.faceCount -= std::exchange(object.invalidFaceCount, 0);
    object.texture = {};
    // Numbers start from 1, so 1 means textures[0]; 0 or a number past the end leaves the address
    // empty.
    if (object.textureIndex >= 1 && std::cmp_less_equal(object.textureIndex, textures.size())) {
        object.texture = addressOf(&textures[object.textureIndex - 1]);
        object.flags |= HasTexture;
    }
}

// Links the objects that have faces, from the top down, and answers the first.
Address<Object> b3dPrepareObjects(const B3DRasterizerState& state) {
    b3dSortObjects(state.objects);
    Address<Object> first;
    Address<Object> last;
    for (const Address<Object> object : state.objects) {
        prepare(*object, state.textures);
        if (object->faceCount == 0) continue;
        object->previous = last;
        (last ? last->next : first) = object;
        last = object;
    }
    return first;
}

class Run {
public:
    // Members are set up in the order of their declaration, so firstObject_ must stay declared
    // before nextStart_, which reads it.
    Run(const B3DRasterizerState& state, const WorkAreas& areas)
        : state_(state),
          areas_(areas),
          firstObject_(b3dPrepareObjects(state)),
          nextStart_(firstObject_ ? firstObject_->minY : NoLine) {}

    Result drawLines() {
        while (firstObject_ || areas_.activeEdges.count > 0) {
            // Nothing happens on a line that no edge crosses, and there may be a great many of those.
            if (areas_.activeEdges.count == 0) y_ = nextStart_;
            if (const Result result = drawLineAndAdvance(); result != Result::Success) {
                areas_.activeEdges.stoppedAtLine = y_;
                return result;
            }
        }
        return Result::Success;
    }

private:
    Result drawLineAndAdvance() {
        // Equality is enough: nextStart_ is always set to a line below the current one, and y_
        // cannot step past it.
        Result result = y_ == nextStart_ ? addStartingFaces() : Result::Success;
        if (result == Result::Success) result = b3dMergeAddedEdges(areas_);
        // The test also guards drawLine, which reads the first and last edge.
        if (result == Result::Success && areas_.activeEdges.count > 0) result = drawLine();
        if (result != Result::Success) return result;
        ++y_;
        return advanceEdges(areas_);
    }

    Result addStartingFaces() {
        nextStart_ = NoLine;
        Address<Object> object = firstObject_;
        // Objects are sorted by minY, so the first one that starts lower ends the search. One
        // unlinked in the body keeps its own `next`, which the loop still needs.
        for (; object && object->minY <= y_; object = object->next) {
            object->flags |= Object::Active;
            if (const Result result = addStartingFacesOf(*object); result != Result::Success) return result;
        }
        if (object) nextStart_ = std::min(nextStart_, object->minY);
        return Result::Success;
    }

    Result addStartingFacesOf(Object& object) {
        for (; object.nextFace < object.faceCount; ++object.nextFace) {
            const Triangle& triangle = object.faces()[object.nextFace];
            if (const int32_t line = lineOf(object.vertices()[triangle[0]]); line > y_) {
                nextStart_ = std::min(nextStart_, line);
                return Result::Success;
            }
            if (const Result result = addFace(areas_, object, triangle); result != Result::Success)
                return result;
        }
        object.flags = (object.flags & ~Object::Active) | Object::Done;
        (object.previous ? object.previous->next : firstObject_) = object.next;
        if (object.next) object.next->previous = object.previous;
        return Result::Success;
    }

    // Spans include the pixel of their right edge, but the flush stops short of the last edge's pixel.
    Result drawLine() {
        const auto edges = areas_.activeEdges.entries();
        const auto buffer = state_.spanBuffer;
        const auto width = static_cast<int32_t>(buffer.size());
        const int32_t left = std::max(wholePart(edges.front()->x), 0);
        const int32_t right = std::min(wholePart(edges.back()->x), width);
        // Clears one pixel more than is flushed: edges at 10 and 20 clear 10 to 20, but flush 10
        // to 19.
        if (const int32_t end = std::min(right + 1, width); left < end)
            std::ranges::fill(buffer.subspan(left, end - left), 0);

        const Result result = fillLine(areas_, y_, buffer);
        // A line that could not be filled completely is not flushed.
        if (result == Result::Success && state_.flush) state_.flush(left, right, y_);
        return result;
    }

    const B3DRasterizerState& state_;
    const WorkAreas areas_;
    Address<Object> firstObject_;  // of those that still have faces to add
    int32_t nextStart_;            // the next line on which an object or a face starts
    int32_t y_ = 0;
};

}  // namespace

Result b3dRunScanlines(const B3DRasterizerState& state) {
    if (state.objects.empty()) return Result::Success;
    const auto areas = b3dCheckAndRelocateState(state);
    return areas ? Run{state, *areas}.drawLines() : Result::Corrupt;
}

}  // namespace gorvel::soft3d
