// Building, sorting and keeping up the global and active edge tables.
#include "edge_tables.h"

#include <algorithm>
#include <concepts>
#include <utility>
#include <vector>

#include "stepping.h"

namespace gorvel::b2d {
namespace {

// ---- Choosing the edges

// An edge to the left of the clip rectangle counts: its fills may reach in.
template <class T>
bool reachesClip(const T& edge, const ClipBox& clip) {
    int64_t margin = 0;
    if constexpr (requires { edge.stroke; }) margin = edge.stroke.width;
    const auto reaches = [&](Wrapping leftmost, Wrapping bottom) {
        return bottom + margin >= clip.top && leftmost - margin < clip.right;
    };
    if constexpr (std::derived_from<T, Bezier>)
        return reaches(std::min({edge.x, edge.outline.control.x, edge.outline.end.x}), edge.outline.end.y);
    else
        return reaches(std::min(edge.x, edge.end.x), edge.end.y);
}

// Visits the records in order, for as long as `visit` answers true. Answers whether it came to the end.
bool forEachRecord(WorkBuffer& buffer, const auto& visit) {
    for (int32_t index = 0; index < buffer.objectWords();) {
        const auto* record = buffer.recordAt<Record>(index);
        if (record == nullptr || !visit(index, *record)) return false;
        index += record->length;
    }
    return true;
}

// A fill is made before the edges that name it, so `fills` has it by then, in rising order.
void considerEdge(WorkBuffer& buffer, int32_t index, std::span<const FillValue> fills) {
    const auto verifyFill = [&](FillValue fill) {
        buffer.verify(!isFillIndex(fill) || std::ranges::binary_search(fills, fill));
    };
    const auto* edge = buffer.recordAt<Edge>(index);
    if (edge == nullptr) return;
    verifyFill(edge->leftFill);
    verifyFill(edge->rightFill);

    const ClipBox& clip = buffer.header.clip;
    bool isWanted = edge->startY < clip.bottom;
    if (edge->kind != Kind::ExternalEdge) {
        visitEdge(buffer, index, [&](const auto& lineOrCurve) {
            if constexpr (requires { lineOrCurve.stroke; }) verifyFill(lineOrCurve.stroke.fill);
            isWanted = isWanted && reachesClip(lineOrCurve, clip);
        });
    }
    if (isWanted && buffer.growGlobalEdgeTable(1)) buffer.globalEdges().back() = index;
}

// ---- Sorting

bool sortsBefore(WorkBuffer& buffer, int32_t first, int32_t second) {
    const Edge& a = buffer.edgeAt(first);
    const Edge& b = buffer.edgeAt(second);
    return first == second || (a.startY != b.startY ? a.startY < b.startY : a.x < b.x);
}

// The image sees in which order external edges with the same start arrive, so this quicksort is part of the
// engine's behaviour, and no library's may stand in for it.
void sortEdges(WorkBuffer& buffer, std::span<int32_t> edges) {
    const auto before = [&](int32_t first, int32_t second) { return sortsBefore(buffer, first, second); };
    while (edges.size() > 1) {
        if (!before(edges.front(), edges.back())) std::swap(edges.front(), edges.back());
        if (edges.size() == 2) return;
        int32_t& middle = edges[(edges.size() - 1) / 2];
        if (!before(edges.front(), middle))
            std::swap(edges.front(), middle);
        else if (!before(middle, edges.back()))
            std::swap(middle, edges.back());
        if (edges.size() == 3) return;

        const int32_t pivot = middle;
        ptrdiff_t low = 0;
        ptrdiff_t high = std::ssize(edges) - 1;
        for (;;) {
            for (--high; high >= low && before(pivot, edges[high]);) --high;
            for (++low; low <= high && before(edges[low], pivot);) ++low;
            if (low > high) break;
            std::swap(edges[low], edges[high]);
        }
        // Only the smaller part takes a call, which bounds their depth.
        std::span<int32_t> smaller = edges.first(high + 1);
        edges = edges.subspan(low);
        if (smaller.size() > edges.size()) std::swap(smaller, edges);
        sortEdges(buffer, smaller);
    }
}

// ---- The active table

void removeActiveEdge(WorkBuffer& buffer, int32_t position) {
    const std::span<int32_t> active = buffer.activeEdges();
    std::copy(active.begin() + position + 1, active.end(), active.begin() + position);
    --buffer.header.activeCount;
}

void resortActiveEdge(WorkBuffer& buffer, int32_t* active, int32_t position, int32_t x) {
    const int32_t index = active[position];
    for (; position > 0 && buffer.edgeAt(active[position - 1]).x > x; --position)
        active[position] = active[position - 1];
    active[position] = index;
}

}  // namespace

void buildGlobalEdgeTable(WorkBuffer& buffer) {
    // The memory for the fills is had before anything is written.
    size_t fillCount = 0;
    forEachRecord(buffer, [&](int32_t, const Record& record) {
        fillCount += record.isEdge() ? 0 : 1;
        return true;
    });
    std::vector<FillValue> fills;
    fills.reserve(fillCount);

    Header& header = buffer.header;
    header.globalScan = header.globalCount = header.activeScan = header.activeCount = 0;
    const bool isComplete = forEachRecord(buffer, [&](int32_t index, const Record& record) {
        if (record.isEdge())
            considerEdge(buffer, index, fills);
        else
            fills.push_back(index);
        return !buffer.isStopped();
    });
    if (isComplete) sortEdges(buffer, buffer.globalEdges());
}

Progress advanceGlobalEdges(WorkBuffer& buffer) {
    Header& header = buffer.header;
    for (; header.globalScan < header.globalCount; ++header.globalScan) {
        const int32_t index = buffer.globalEdges()[header.globalScan];
        const Edge& edge = buffer.edgeAt(index);
        if (header.currentY < edge.startY) break;
        if (edge.kind == Kind::ExternalEdge) return Progress::WaitsForImage;
        // A first step cannot be taken twice, so room is made sure of before it.
        if (!buffer.ensureBufferSpace(1)) break;
        takeFirstStep(buffer, index, header.currentY);
        insertActiveEdge(buffer, index);
    }
    return Progress::Done;
}

Progress advanceActiveEdges(WorkBuffer& buffer) {
    Header& header = buffer.header;
    int32_t* active = buffer.activeEdges().data();
    while (header.activeScan < header.activeCount) {
        const int32_t position = header.activeScan;
        Edge& edge = buffer.edgeAt(active[position]);
        edge.linesLeft -= 1;
        if (edge.linesLeft == 0) {
            removeActiveEdge(buffer, position);
            continue;
        }
        if (edge.kind == Kind::ExternalEdge) return Progress::WaitsForImage;
        takeNextStep(buffer, active[position], header.currentY);
        resortActiveEdge(buffer, active, position, edge.x);
        header.activeScan = position + 1;
    }
    return Progress::Done;
}

void insertActiveEdge(WorkBuffer& buffer, int32_t index) {
    const Edge& edge = buffer.edgeAt(index);
    if (edge.linesLeft < 1) return;
    const std::span<int32_t> active = buffer.activeEdges();
    int32_t* end = active.data() + active.size();
    int32_t* place = std::partition_point(active.data(), end,
                                          [&](int32_t other) { return buffer.edgeAt(other).x < edge.x; });
    place = std::find_if_not(place, end, [&](int32_t other) {
        return buffer.edgeAt(other).x == edge.x && buffer.edgeAt(other).startY < edge.startY;
    });
    std::copy_backward(place, end, end + 1);
    *place = index;
    ++buffer.header.activeCount;
}

void settleCurrentActiveEdge(WorkBuffer& buffer) {
    int32_t* active = buffer.activeEdges().data();
    const int32_t position = buffer.header.activeScan;
    const Edge& edge = buffer.edgeAt(active[position]);
    if (edge.linesLeft == 0) return removeActiveEdge(buffer, position);
    resortActiveEdge(buffer, active, position, edge.x);
    ++buffer.header.activeScan;
}

}  // namespace gorvel::b2d
