// The word array in which the engine keeps all that it knows about a drawing:
//
//     header | records | global edge table | active edge table | free words | stack
//
// The image owns it and may have written anything there. So the header is checked when a primitive starts,
// and a record each time it is reached by its index. A check that fails marks the buffer as corrupt, which
// stops the engine and fails the primitive.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "header.h"
#include "records.h"

namespace gorvel::b2d {

constexpr size_t MinimumBufferWords = 256;

// Good for one primitive, and only while no object moves.
class WorkBuffer {
public:
    Header& header;

    // ---- Stopping

    bool isStopped() const { return isStopped_; }
    bool isCorrupt() const { return isCorrupt_; }
    void stop(Reason reason) {
        header.reason = reason;
        isStopped_ = true;
    }
    // Marks the buffer as corrupt unless the condition holds, and answers the condition.
    bool verify(bool condition) {
        if (!condition) [[unlikely]]
            isStopped_ = isCorrupt_ = true;
        return condition;
    }
    // What must hold, beyond binding, before the records, the tables or the stack are used.
    bool verifyLayout();

    // ---- Room. These stop the engine when there is too little.

    bool ensureBufferSpace(int64_t count) {
        if (tablesEnd() + count > header.stackTop) stop(Reason::NoRoom);
        return !isStopped_;
    }
    // Answers the new words, cleared, or null.
    uint32_t* allocateObjectSpace(int64_t count);
    uint32_t* allocateStackWords(int32_t count);
    bool growGlobalEdgeTable(int32_t count);

    // ---- Records

    // Includes the records that this primitive has added. They last only if it commits them.
    int32_t objectWords() const { return objectWords_; }
    void commitObjects() { header.objectWords = objectWords_; }

    // Null when there is no room.
    template <class T>
    T* addRecord(Kind kind, size_t extraWords = 0) {
        const int64_t length = WordsIn<T> + static_cast<int64_t>(extraWords);
        auto* record = reinterpret_cast<T*>(allocateObjectSpace(length));
        if (record == nullptr) return nullptr;
        record->kind = kind;
        record->length = static_cast<int32_t>(length);
        return record;
    }

    // Null, and the buffer corrupt, unless the record is long enough for a T and lies within the object area.
    template <class T>
    T* recordAt(int32_t index) {
        if (!verify(index >= 0 && index <= objectWords_ - WordsIn<T>)) return nullptr;
        auto* record = reinterpret_cast<T*>(objects_ + index);
        return verify(record->length >= WordsIn<T> && record->length <= objectWords_ - index) ? record
                                                                                              : nullptr;
    }

    // For inner loops: an index out of bounds marks the buffer as corrupt and gives a harmless stand-in.
    Edge& edgeAt(int32_t index) {
        const bool isInside = index >= 0 && index <= objectWords_ - WordsIn<Edge>;
        return verify(isInside) ? *reinterpret_cast<Edge*>(objects_ + index) : standIn_;
    }

    // Whether the image may give this value to an edge.
    bool acceptsFill(FillValue fill);

    // ---- Tables and stack

    std::span<int32_t> globalEdges() const { return tableAt(objectWords_, header.globalCount); }
    std::span<int32_t> activeEdges() const {
        return tableAt(objectWords_ + header.globalCount, header.activeCount);
    }
    int64_t tablesEnd() const {
        return int64_t{WordsIn<Header>} + objectWords_ + header.globalCount + header.activeCount;
    }
    // The lowest word that the stack uses.
    uint32_t* stackTop() const { return words_.data() + header.stackTop; }
    int32_t stackWords() const { return header.size - header.stackTop; }
    void emptyStack() { header.stackTop = header.size; }

    // `larger` must have at least as many words.
    void copyInto(std::span<uint32_t> larger) const;

private:
    friend std::optional<WorkBuffer> bindWorkBuffer(std::span<uint32_t> words);
    explicit WorkBuffer(std::span<uint32_t> words);

    bool canBind() const;
    std::span<int32_t> tableAt(int32_t start, int32_t count) const {
        return {reinterpret_cast<int32_t*>(objects_ + start), static_cast<size_t>(count)};
    }

    std::span<uint32_t> words_;
    uint32_t* objects_;
    int32_t objectWords_;
    bool isStopped_ = false;
    bool isCorrupt_ = false;
    Edge standIn_{};
};

// Makes an empty drawing of at least MinimumBufferWords words. The offset and the anti-aliasing level stay.
void initialiseWorkBuffer(std::span<uint32_t> words);

// Nothing unless the words are a work buffer whose records and tables fit into it.
std::optional<WorkBuffer> bindWorkBuffer(std::span<uint32_t> words);

// The level is rounded down to 4, 2 or 1.
Sampling samplingFor(int32_t level);
inline void setAntialiasLevel(Header& header, int32_t level) { header.sampling = samplingFor(level); }

}  // namespace gorvel::b2d
