// Hidden-surface removal along one line.
//
// The active edges are passed from left to right, and each takes its faces into the fill list or out of it.
// The top fill is drawn until it ends, a nearer face begins, or a face behind it comes through it.
#include "scan_line.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "fill_list.h"
#include "gorvel/numeric.h"
#include "spans.h"

namespace gorvel::soft3d {
namespace {

// Beyond every edge, since no face has a vertex this far out.
constexpr int32_t NoCrossing = std::numeric_limits<int32_t>::max();

bool liesWithinOnePixel(const Face& face) {
    return wholePart(face.leftEdge->x) == wholePart(face.rightEdge->x);
}

// Whether `back` is the nearer face where the first of the two ends.
bool endsInFront(const Face& back, const Face& front, int32_t y) {
    const Edge& frontEnd = *front.rightEdge;
    const Edge& backEnd = *back.rightEdge;
    return frontEnd.x <= backEnd.x ? back.depthAt(frontEnd.x, y) < frontEnd.z
                                   : backEnd.z < front.depthAt(backEnd.x, y);
}

// Where the lines that join each face's two edges meet, in the plane of x and z.
int64_t crossingOf(const Face& front, const Face& back, int32_t ifParallel) {
    const auto run = [](const Edge& from, const Edge& to) { return static_cast<double>(to.x) - from.x; };
    const auto rise = [](const Edge& from, const Edge& to) { return double{to.z} - from.z; };
    const Edge& start = *front.leftEdge;
    const double frontRun = run(start, *front.rightEdge);
    const double backRun = run(*back.leftEdge, *back.rightEdge);
    const double backRise = rise(*back.leftEdge, *back.rightEdge);
    const double determinant = frontRun * backRise - rise(start, *front.rightEdge) * backRun;
    if (determinant == 0) return ifParallel;
    const double fraction =
        (backRise * run(start, *back.leftEdge) - backRun * rise(start, *back.leftEdge)) / determinant;
    return int64_t{start.x} + truncateToInt32(frontRun * fraction);
}

class ScanLine {
public:
    ScanLine(const WorkAreas& areas, int32_t y, std::span<uint32_t> spanBuffer)
        : table_(areas.activeEdges),
          fills_(areas.fillList),
          attributes_(areas.attributes),
          edges_(table_.entries()),
          spanBuffer_(spanBuffer),
          y_(y),
          left_(edges_.front()) {}

    Result fill() {
        while (nextIndex_ < edges_.size()) {
            startSpan();
            const Address<Edge> right = findEndOfSpan();
            if (fills_.first && !drawSpan(right->x)) return stopAt(right);
            if (right == table_.nextCrossing) std::swap(table_.nextCrossing, table_.lastCrossing);
            left_ = right;
        }
        while (fills_.first) removeFill(fills_, fills_.first);
        return Result::Success;
    }

private:
    void startSpan() {
        if (left_ != table_.lastCrossing) {
            b3dToggleFills(*left_);
        } else if (isFilling(left_->rightFace)) {
            // A crossing that was put off to the next pixel can lie beyond the end of its face.
            bringFillToFront(fills_, left_->rightFace);
        }

        table_.nextCrossing->x = NoCrossing;
        if (!fills_.first) return;
        Address<Face> back = fills_.first->next;
        while (back && b3dCheckIntersection(back)) back = back->next;
    }

    Address<Edge> findEndOfSpan() {
        const Address<Face> top = fills_.first;
        if (!top) return edges_[nextIndex_++];
        while (nextIndex_ < edges_.size() && edges_[nextIndex_]->x < table_.nextCrossing->x) {
            const Address<Edge> edge = edges_[nextIndex_++];
            if (edge->leftFace == top || edge->rightFace == top || edge->z < top->depthAt(edge->x, y_))
                return edge;
            b3dToggleBackFills(*edge);
        }
        return table_.nextCrossing;
    }

    // Answers false if there is no room for the top fill's attributes.
    bool drawSpan(int32_t rightX) {
        const int32_t first = std::max(wholePart(left_->x) + 1, 0);
        const int32_t last = std::min(wholePart(rightX), static_cast<int32_t>(spanBuffer_.size()) - 1);
        if (first > last) return true;
        Face& face = *fills_.first;
        if (!(face.flags & Face::HasAttributes) && !b3dAllocFaceAttributes(attributes_, face)) return false;
        fillSpan(spanBuffer_.subspan(first, last - first + 1), first, y_, face);
        return true;
    }

    Result stopAt(Address<Edge> right) {
        table_.stoppedAtIndex = static_cast<uint32_t>(nextIndex_);
        table_.stoppedLeftEdge = left_;
        table_.stoppedRightEdge = right;
        return Result::NoRoomForAttributes;
    }

    // Passes a visible edge.
    void b3dToggleFills(const Edge& edge) {
        Address<Face> one = edge.leftFace;
        Address<Face> other = edge.rightFace;
        if (other && isFilling(one) != isFilling(other)) {
            // The surface goes on in the neighbouring face.
            if (isFilling(other)) std::swap(one, other);
            removeFill(fills_, one);
            b3dAddFrontFill(fills_, other);
        } else if (isFilling(one)) {
            removeFill(fills_, one);
            if (other) removeFill(fills_, other);
            b3dSearchForNewTopFill(fills_, edge.x, y_);
        } else {
            // Of two faces that begin at one depth, the one that recedes less is in front.
            if (other && other->zPerPixel < one->zPerPixel) std::swap(one, other);
            b3dAddFrontFill(fills_, one);
            if (other) b3dAddBackFill(fills_, other);
        }
    }

    // Passes an edge that the top fill hides.
    void b3dToggleBackFills(const Edge& edge) {
        for (const Address<Face> face : {edge.leftFace, edge.rightFace}) {
            if (!face) continue;
            if (isFilling(face)) {
                removeFill(fills_, face);
            } else {
                b3dAddBackFill(fills_, face);
                b3dCheckIntersection(face);
            }
        }
    }

    // Notes where the face comes through the top fill, if it is the first to do so. Answers whether a face
    // further down the fill list still could.
    bool b3dCheckIntersection(Address<Face> face) {
        const Face& front = *fills_.first;
        const Face& back = *face;
        if (front.maxZ < back.minZ) return false;
        if (front.leftEdge == back.leftEdge || front.rightEdge == back.rightEdge) return true;
        if (liesWithinOnePixel(front)) return false;
        if (liesWithinOnePixel(back) || !endsInFront(back, front, y_)) return true;

        // Every crossing moves on by a pixel at least, so faces cannot change places for ever.
        const int64_t nextPixel = (int64_t{wholePart(left_->x)} + 1) * FixedOne;
        const int64_t firstEnd = std::min(front.rightEdge->x, back.rightEdge->x);
        const int64_t x = std::max(std::min(crossingOf(front, back, left_->x), firstEnd), nextPixel);
        if (Edge& marker = *table_.nextCrossing; x < marker.x) {
            marker.x = static_cast<int32_t>(x);
            marker.leftFace = fills_.first;
            marker.rightFace = face;
        }
        return true;
    }

    B3DActiveEdgeTable& table_;
    B3DFillList& fills_;
    B3DAttrAllocator& attributes_;
    const std::span<const Address<Edge>> edges_;
    const std::span<uint32_t> spanBuffer_;
    const int32_t y_;
    Address<Edge> left_;  // where the current span starts: an edge, or the last crossing
    size_t nextIndex_ = 1;
};

}  // namespace

Result fillLine(const WorkAreas& areas, int32_t y, std::span<uint32_t> spanBuffer) {
    return ScanLine{areas, y, spanBuffer}.fill();
}

}  // namespace gorvel::soft3d
