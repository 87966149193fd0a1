// The fills that are open at the current place on a scan line.
//
// They lie on the work buffer's stack, in no order but this: the one at the buffer's end is the visible one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "work_buffer.h"

namespace gorvel::b2d {

struct FillEntry {
    FillValue fill;
    int32_t depth;  // twice that of its edge, and one more for a band, which lies above the areas beside it
    int32_t right;  // where it expires
};

// An area fill lasts until it is toggled off.
constexpr int32_t OpenEnded = 999999999;

// Works on the stack as long as it lives, and then tells the header where the top is.
class FillStack {
public:
    static bool isSound(const WorkBuffer& buffer) {
        return buffer.tablesEnd() <= buffer.header.stackTop && buffer.stackWords() % WordsIn<FillEntry> == 0;
    }

    explicit FillStack(WorkBuffer& buffer)
        : buffer_(buffer),
          newest_(reinterpret_cast<FillEntry*>(buffer.stackTop())),
          end_(newest_ + buffer.stackWords() / WordsIn<FillEntry>),
          capacity_(static_cast<int32_t>(buffer.header.size - buffer.tablesEnd()) / WordsIn<FillEntry>) {}
    FillStack(const FillStack&) = delete;
    FillStack& operator=(const FillStack&) = delete;
    ~FillStack() { buffer_.header.stackTop = buffer_.header.size - size() * WordsIn<FillEntry>; }

    bool isEmpty() const { return newest_ == end_; }
    const FillEntry& visible() const { return end_[-1]; }

    void removeExpired(int32_t x) {
        while (!isEmpty() && visible().right <= x) remove(end_ - 1);
    }

    // The two toggles answer false when there is no room. They have then changed nothing, and since the
    // second can be repeated without harm, an edge can be crossed anew in a larger buffer.
    bool toggleEdgeFills(const Edge& edge) {
        if (!ensureRoomFor(2)) return false;
        const int32_t depth = edge.depth * 2;
        for (const FillValue fill : {edge.leftFill, edge.rightFill})
            if (fill != 0 && !removeFillEntry(fill, depth)) pushFillEntry({fill, depth, OpenEnded});
        removeExpired(edge.x);
        return true;
    }

    bool toggleWideEdgeFill(const Edge& edge, const Stroke& stroke) {
        if (stroke.fill == 0) return true;
        if (!ensureRoomFor(1)) return false;
        const FillEntry band{stroke.fill, edge.depth * 2 + 1, edge.x + stroke.extent};
        if (FillEntry* entry = find(band.fill, band.depth); entry != end_)
            entry->right = std::max(entry->right, band.right);
        else
            pushFillEntry(band);
        removeExpired(edge.x);
        return true;
    }

private:
    static bool covers(const FillEntry& a, const FillEntry& b) {
        return a.depth != b.depth ? a.depth > b.depth : a.fill < b.fill;
    }

    int32_t size() const { return static_cast<int32_t>(end_ - newest_); }

    bool ensureRoomFor(int32_t count) {
        if (size() + count <= capacity_) return true;
        buffer_.stop(Reason::NoRoom);
        return false;
    }

    FillEntry* find(FillValue fill, int32_t depth) const {
        FillEntry* entry = newest_;
        while (entry != end_ && (entry->depth != depth || entry->fill != fill)) ++entry;
        return entry;
    }

    void pushFillEntry(FillEntry entry) {
        if (!isEmpty() && covers(entry, visible())) std::swap(entry, end_[-1]);
        *--newest_ = entry;
    }

    bool removeFillEntry(FillValue fill, int32_t depth) {
        FillEntry* entry = find(fill, depth);
        if (entry == end_) return false;
        remove(entry);
        return true;
    }

    void remove(FillEntry* entry) {
        *entry = *newest_++;
        if (entry == end_ - 1 && size() > 1) std::swap(*std::min_element(newest_, end_, covers), *entry);
    }

    WorkBuffer& buffer_;
    FillEntry* newest_;
    FillEntry* end_;
    int32_t capacity_;
};

}  // namespace gorvel::b2d
