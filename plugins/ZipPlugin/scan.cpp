// Hash chains, with lazy matching: a match is put off by one byte if a longer one starts there.
#include "scan.h"

#include <algorithm>
#include <bit>

#include "gorvel/numeric.h"

namespace gorvel::zip {
namespace {

constexpr uint32_t TableMask = WindowSpan - 1;
// Three steps push a byte out of the hash.
constexpr int HashShift = 5;
// From further back, the shortest match costs more bits than its literals.
constexpr int32_t FarthestMinMatch = 8192;

struct Match {
    int32_t length = MinMatch - 1;
    int32_t distance = 0;
};

int32_t commonLength(const uint8_t* a, const uint8_t* b, int32_t most) {
    constexpr int32_t Step = sizeof(uintptr_t);
    int32_t length = 0;
    for (; length + Step <= most; length += Step) {
        const uintptr_t differences =
            loadUnaligned<uintptr_t>(a + length) ^ loadUnaligned<uintptr_t>(b + length);
        if (differences != 0) return length + std::countr_zero(differences) / 8;
    }
    while (length < most && a[length] == b[length]) ++length;
    return length;
}

// Works on a copy of the state, which no store into the image's objects can touch.
class Scanner {
public:
    // A chain that is longer than its table goes round in a circle.
    Scanner(const DeflateWindowState& state, Effort effort)
        : state_(state), effort_{std::min(effort.chainLength, WindowSpan), effort.goodMatch} {}

    const DeflateWindowState& state() const { return state_; }

    ScanResult scanTo(int32_t lastIndex) {
        Match current;
        bool isCarriedOver = false;
        int32_t& position = state_.position;
        while (position <= lastIndex && !isFull() && !metBadPosition_) {
            if (!isCarriedOver) current = findLongestMatch(position, {});
            insert(position);
            const Match next = findLongestMatch(position + 1, current);
            isCarriedOver = current.length < MinMatch || next.length > current.length;
            if (isCarriedOver) {
                emitLiteral(state_.window[position++]);
                current = next;
            } else {
                emitMatch(current);
                for (int32_t i = 1; i < current.length; ++i) insert(position + i);
                position += current.length;
            }
        }
        if (metBadPosition_) return ScanResult::BadPosition;
        return isFull() ? ScanResult::BlockIsFull : ScanResult::ReachedLastIndex;
    }

private:
    bool isFull() const { return state_.entryCount == state_.entries.literals.size(); }

    // Of the three bytes from that position on, the first two having been fed. Past the window they are 0.
    uint32_t hashAt(int32_t position) const {
        const size_t last = position + MinMatch - 1;
        return (state_.hash << HashShift & TableMask) ^
               (last < state_.window.size() ? state_.window[last] : 0);
    }

    void insert(int32_t position) {
        state_.hash = hashAt(position);
        uint32_t& head = (*state_.heads)[state_.hash];
        (*state_.chain)[position & TableMask] = head;
        head = position;
    }

    // Answers `best` unless there is a longer match.
    Match findLongestMatch(int32_t position, Match best) {
        // Nothing below reads further than this, so all of it stays within the data.
        const int32_t most = std::min(MaxMatch, state_.dataEnd - position);
        if (best.length >= most) return best;

        const uint32_t head = (*state_.heads)[hashAt(position)];
        if (head >= state_.window.size()) return refuse(best);
        auto earlier = static_cast<int32_t>(head);
        if (earlier >= position || position - earlier >= WindowSpan) return best;

        const uint8_t* const window = state_.window.data();
        const uint8_t* const here = window + position;
        const int32_t tooOld = std::max(position - WindowSpan, 0);
        for (int32_t tries = effort_.chainLength;;) {
            // Most candidates already differ where the best match ends.
            const int32_t tail = best.length - 1;
            if (loadUnaligned<uint16_t>(window + earlier + tail) == loadUnaligned<uint16_t>(here + tail)) {
                const Match match{commonLength(window + earlier, here, most), position - earlier};
                const bool isTooFar = match.length == MinMatch && match.distance > FarthestMinMatch;
                if (match.length > best.length && !isTooFar) {
                    best = match;
                    if (best.length == most || best.length > effort_.goodMatch) return best;
                }
            }
            if (--tries <= 0) return best;
            const uint32_t link = (*state_.chain)[earlier & TableMask];
            if (link >= static_cast<uint32_t>(position)) return refuse(best);
            earlier = static_cast<int32_t>(link);
            if (earlier <= tooOld) return best;
        }
    }

    Match refuse(Match best) {
        metBadPosition_ = true;
        return best;
    }

    void emit(uint8_t literal, uint32_t distance) {
        state_.entries.literals[state_.entryCount] = literal;
        state_.entries.distances[state_.entryCount++] = distance;
    }

    void emitLiteral(uint8_t byte) {
        emit(byte, 0);
        ++(*state_.literalFrequencies)[byte];
    }

    void emitMatch(Match match) {
        const auto length = static_cast<uint8_t>(match.length - MinMatch);
        emit(length, match.distance);
        ++(*state_.literalFrequencies)[FirstLengthCode + lengthRange(length)];
        ++(*state_.distanceFrequencies)[distanceCode(match.distance - 1)];
        ++state_.matchCount;
    }

    DeflateWindowState state_;
    Effort effort_;
    bool metBadPosition_ = false;
};

}  // namespace

[[gnu::flatten]] ScanResult deflateScan(DeflateWindowState& state, int32_t lastIndex, Effort effort) {
    if (lastIndex < state.position) return ScanResult::ReachedLastIndex;
    if (static_cast<size_t>(lastIndex) >= state.window.size()) return ScanResult::BadPosition;
    Scanner scanner{state, effort};
    const ScanResult result = scanner.scanTo(lastIndex);
    state = scanner.state();
    return result;
}

void rebasePositions(std::span<int32_t> positions, int32_t delta) {
    for (int32_t& position : positions) position = position < delta ? 0 : wrappingSubtract(position, delta);
}

}  // namespace gorvel::zip
