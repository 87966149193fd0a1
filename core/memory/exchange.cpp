// Identity exchange. No object moves: they are forwarded to each other for one remapping, and then restored.
#include "core/memory/exchange.h"

#include <algorithm>
#include <span>

#include "core/memory/forwarding.h"
#include "core/memory/heap_size.h"
#include "core/memory/marker.h"
#include "core/memory/remembered_set.h"
#include "core/memory/roots.h"

namespace gorvel::core {
namespace {

// What one pair of elements takes of the forwarding area. In a one-way exchange `back` forwards nothing, but
// its target still tells which object `forth` belongs to.
struct PairBlocks {
    ForwardingBlock forth;
    ForwardingBlock back;
};

using Elements = std::span<const Oop>;

bool isArray(Oop oop) { return isInstanceOf(oop, WellKnown::ArrayClass) && isPointers(oop); }

bool fieldsHaveNoSmallInts(Elements from, Elements to) {
    return std::ranges::none_of(from, isSmallInteger) && std::ranges::none_of(to, isSmallInteger);
}

bool hasDuplicates(Elements some, Elements others) {
    bool found = false;
    for (const Elements elements : {some, others}) {
        for (const Oop object : elements) {
            found = found || isMarked(object);
            headerOf(object) |= MarkBit;
        }
    }
    for (const Elements elements : {some, others})
        for (const Oop object : elements) headerOf(object) &= ~MarkBit;
    return found;
}

// The smallest range that holds all the objects.
AddressRange rangeOf(Elements from, Elements to) {
    if (from.empty()) return {heap.freeBlock, heap.freeBlock};
    return {std::min(std::ranges::min(from), std::ranges::min(to)),
            std::max(std::ranges::max(from), std::ranges::max(to)) + WordSize};
}

void forwardPairs(Elements from, Elements to, ExchangeKind kind, std::span<PairBlocks> pairs) {
    size_t index = from.size();
    for (PairBlocks& pair : pairs) {
        --index;
        forward(from[index], to[index], pair.forth);
        if (kind == ExchangeKind::TwoWay)
            forward(to[index], from[index], pair.back);
        else
            pair.back.target = from[index];
    }
}

// The hash travels with the references, so that tables keyed by identity still find their keys.
void passHashOn(const ForwardingBlock& block) {
    headerOf(block.target) = (headerOf(block.target) & ~HashBits) | (block.savedHeader & HashBits);
}

// All headers come first, because the target of one pair may be forwarded by another.
void restoreHeaders(std::span<const PairBlocks> pairs, ExchangeKind kind) {
    for (const auto& [forth, back] : pairs) {
        headerOf(back.target) = forth.savedHeader;
        if (kind == ExchangeKind::TwoWay) headerOf(forth.target) = back.savedHeader;
    }
    for (const auto& [forth, back] : pairs) {
        passHashOn(forth);
        if (kind == ExchangeKind::TwoWay) passHashOn(back);
    }
}

void exchangeElements(Oop from, Oop to, ExchangeKind kind) {
    const Rearrangement rearrangement;
    const AddressRange range = rangeOf(wordsOf(from), wordsOf(to));
    // Only the remembered set knows which old objects refer to young ones, and only while it is not full.
    const bool isYoungOnly = std::min({from, to, range.start}) >= heap.youngStart && !isRememberedSetFull();
    const Address start = isYoungOnly ? heap.youngStart : memoryStart;

    const std::span pairs{pointerTo<PairBlocks>(forwardingStart()), pointerSlotCount(from)};
    forwardPairs(wordsOf(from), wordsOf(to), kind, pairs);
    remapAllPointers(start, range, ForwardedFor::Exchange);
    restoreHeaders(pairs, kind);
    placeFreeBlock(heap.freeBlock);
    flushCachesFrom(start);
}

}  // namespace

bool exchangeIdentities(Oop from, Oop to, ExchangeKind kind) {
    if (!isArray(from) || !isArray(to) || pointerSlotCount(from) != pointerSlotCount(to)) return false;
    if (!fieldsHaveNoSmallInts(wordsOf(from), wordsOf(to))) return false;
    if (pointerSlotCount(from) > forwardingCapacity<PairBlocks>()) return false;
    // An object has only one header to be forwarded in.
    if (hasDuplicates(wordsOf(from), kind == ExchangeKind::TwoWay ? wordsOf(to) : Elements{})) return false;

    parkRegisters(false);
    exchangeElements(from, to, kind);
    unparkRegisters();
    return true;
}

}  // namespace gorvel::core
