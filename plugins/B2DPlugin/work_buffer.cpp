// Making, checking, copying and dividing up a work buffer.
#include "work_buffer.h"

#include <algorithm>
#include <cstring>

namespace gorvel::b2d {
namespace {

constexpr uint32_t Magic = 'T' << 24 | 'o' << 16 | 'l' << 8 | 'p';

Header& headerOf(std::span<uint32_t> words) { return *reinterpret_cast<Header*>(words.data()); }

void clearEngineStats(Header& header) {
    header.timings = {};
    header.splits = {};
}

// Tables are shifted by less than their own length at times, so source and target may overlap.
void moveWords(void* to, const void* from, size_t count) { std::memmove(to, from, count * sizeof(uint32_t)); }

}  // namespace

void initialiseWorkBuffer(std::span<uint32_t> words) {
    Header& header = headerOf(words);
    header.magic = Magic;
    header.size = header.stackTop = static_cast<int32_t>(words.size());
    header.state = State::Adding;
    header.objectsStart = WordsIn<Header>;
    header.globalScan = header.globalCount = header.activeScan = header.activeCount = 0;
    header.needsFlush = 0;
    header.reason = Reason::None;
    header.pixelClip = {};
    header.depth = 0;
    header.usesEdgeTransform = header.usesColorTransform = 0;
    header.edgeTransform = {1, 0, 0, 0, 1, 0};
    header.colorTransform = {{1, 0}, {1, 0}, {1, 0}, {1, 0}};
    clearEngineStats(header);

    // A dummy takes index 0, which as a fill value means none.
    const std::array<uint32_t, 3> dummy{static_cast<uint32_t>(Kind::ExternalFill), WordsIn<Record>, 0};
    // The dummy's length is that of a real record, so the walk in acceptsFill() can start at index
    // 0 and step over it.
    std::ranges::copy(dummy, &words[WordsIn<Header>]);
    header.objectWords = WordsIn<Record>;
}

std::optional<WorkBuffer> bindWorkBuffer(std::span<uint32_t> words) {
    // The size comes first, because the constructor already reads the header.
    if (words.size() < MinimumBufferWords) return std::nullopt;
    const WorkBuffer buffer{words};
    return buffer.canBind() ? std::optional{buffer} : std::nullopt;
}

Sampling samplingFor(int32_t level) {
    // The mask clears the low bits of each channel that would otherwise be shifted into the
    // channel below. At level 4 a full channel gives 0xF0 >> 4 = 15 for each sub-pixel, and 16 of
    // them add up to 240.
    if (level >= 4) return {4, 2, 4, 0xF0F0F0F0, 3, 2};
    if (level >= 2) return {2, 1, 2, 0xFCFCFCFC, 1, 1};
    return {1, 0, 0, 0xFFFFFFFF, 0, 0};
}

WorkBuffer::WorkBuffer(std::span<uint32_t> words)
    : header(headerOf(words)),
      words_(words),
      objects_(&words[WordsIn<Header>]),
      objectWords_(header.objectWords) {}

bool WorkBuffer::canBind() const {
    // A negative size turns into a huge size_t and fails the comparison. The counts are known not
    // to be negative before tablesEnd() adds them in 64 bits.
    return header.magic == Magic && static_cast<size_t>(header.size) == words_.size() &&
           header.objectsStart == WordsIn<Header> && objectWords_ >= 0 && header.globalCount >= 0 &&
           header.activeCount >= 0 && tablesEnd() <= header.size;
}

bool WorkBuffer::verifyLayout() {
    return verify(canBind() && objectWords_ >= WordsIn<Record> && header.stackTop >= WordsIn<Header> &&
                  header.stackTop <= header.size && header.globalScan >= 0 &&
                  header.globalScan <= header.globalCount && header.activeScan >= 0 &&
                  header.activeScan <= header.activeCount);
}

// New records go between the old ones and the tables, which move up by `count` words. Spans of the
// tables taken earlier are stale afterwards, while records stay in place. Also answers null if the
// engine had already stopped.
uint32_t* WorkBuffer::allocateObjectSpace(int64_t count) {
    if (!ensureBufferSpace(count)) return nullptr;
    uint32_t* space = objects_ + objectWords_;
    moveWords(space + count, space, header.globalCount + header.activeCount);
    std::fill_n(space, count, 0);
    objectWords_ += static_cast<int32_t>(count);
    return space;
}

// The stack grows downward, and its new words keep whatever they held.
uint32_t* WorkBuffer::allocateStackWords(int32_t count) {
    if (!ensureBufferSpace(count)) return nullptr;
    header.stackTop -= count;
    return stackTop();
}

bool WorkBuffer::growGlobalEdgeTable(int32_t count) {
    if (!ensureBufferSpace(count)) return false;
    // Must be taken before globalCount changes, since the active table's start is reckoned from
    // it. The caller has to fill the gap that opens.
    const std::span<int32_t> active = activeEdges();
    moveWords(active.data() + count, active.data(), active.size());
    header.globalCount += count;
    return true;
}

// A word in the middle of a record can look like the start of a fill. Only the chain of lengths can tell.
bool WorkBuffer::acceptsFill(FillValue fill) {
    if (!isFillIndex(fill)) return true;
    const auto wanted = static_cast<int32_t>(fill);
    for (int32_t index = 0; index <= wanted && index < objectWords_;) {
        const auto* record = recordAt<Record>(index);
        if (record == nullptr) return false;
        if (index == wanted) return record->isFill();
        // recordAt() has checked that the length covers at least a Record, so the walk moves
        // forward and ends. With records at 0, 6 and 14, a wanted 8 is stepped over and refused
        // without marking the buffer corrupt.
        index += record->length;
    }
    return false;
}

void WorkBuffer::copyInto(std::span<uint32_t> larger) const {
    const auto growth = static_cast<int32_t>(larger.size() - words_.size());
    // Everything below the stack keeps its place, and the stack moves to the new end. Growing from
    // 1000 to 1500 words with stackTop 900, the 100 stack words land at 1400.
    moveWords(larger.data(), words_.data(), header.stackTop);
    moveWords(larger.data() + header.stackTop + growth, stackTop(), stackWords());
    // Adjusted only now, because the first move has overwritten the larger buffer's header with
    // this one's.
    headerOf(larger).stackTop += growth;
    headerOf(larger).size += growth;
}

}  // namespace gorvel::b2d
