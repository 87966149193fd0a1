// Remapping references. Each is visited exactly once: a second visit would undo a two-way exchange.
#include "core/memory/forwarding.h"

#include <algorithm>

#include "core/interpreter/compiler_hooks.h"
#include "core/memory/remembered_set.h"
#include "core/memory/roots.h"

namespace gorvel::core {
namespace {

// Answers a reference, so that a change to the header of a forwarded object goes to the copy that
// is put back later.
uint32_t& realHeaderOf(Oop object) {
    uint32_t& header = headerOf(object);
    return (header & MarkBit) != 0 ? blockOfHeader(header).savedHeader : header;
}

// Most references are ruled out by their value alone, without a look at the object.
bool mayBeForwarded(Oop oop, AddressRange forwarded) {
    return forwarded.contains(oop) && !isSmallInteger(oop);
}

// Answers the end of the object.
Address remapObject(Oop object, uint32_t& realHeader, AddressRange forwarded) {
    const uint32_t header = realHeader;
    // Young objects lie at or above youngStart, so the highest new target alone tells whether any
    // of them is young.
    Oop highestTarget = 0;
    const auto remapped = [&](Oop referent) {
        const Oop target = followForwarding(referent);
        highestTarget = std::max(highestTarget, target);
        return target;
    };

    for (Oop& field : std::span{fieldsOf(object), referenceFieldCount(object, header)})
        if (mayBeForwarded(field, forwarded)) field = remapped(field);
    // The class word shares its low bits with the header type, which has to be put back along with
    // the new class.
    if (headerTypeOf(header) != HeaderTypeShort && forwarded.contains(classInClassWord(object)))
        classWordOf(object) = remapped(classInClassWord(object)) | headerTypeOf(header);

    // An exchange can hand an old object its first young reference. In a full collection
    // youngStart is memoryStart, so no object qualifies.
    if (object < heap.youngStart && highestTarget >= heap.youngStart && (header & RootBit) == 0)
        remember(object, realHeader);
    return object + chunkByteSize(object, header);
}

void remapObjectsIn(AddressRange range, AddressRange forwarded) {
    for (Address chunk = range.start; chunk < range.end;) {
        const uint32_t first = wordAt(chunk);
        // Forwarding keeps the type bits, so the first word still tells where the object begins.
        const Oop object = chunk + extraBytesOfHeader(first);
        chunk = isFreeWord(first) ? chunk + sizeOfFreeWord(first)
                                  : remapObject(object, realHeaderOf(object), forwarded);
    }
}

// The blocks tell where each next object is, so the walk never waits for one to be read.
void remapSlidingObjects(AddressRange forwarded) {
    ForwardingBlock* block = pointerTo<ForwardingBlock>(forwardingStart());
    for (Address chunk = forwarded.start; chunk < forwarded.end;) {
        if (isFreeWord(wordAt(chunk))) {
            chunk += sizeOfFreeWord(wordAt(chunk));
            continue;
        }
        uint32_t& header = block++->savedHeader;
        chunk = remapObject(chunk + extraBytesOfHeader(header), header, forwarded);
    }
}

}  // namespace

[[gnu::flatten]] void remapAllPointers(Address start, AddressRange forwarded, ForwardedFor purpose) {
    const Address end = heap.freeBlock;
    runCompilerHook(CompilerHook::RemapRange, start, end);
    if (forwarded.start == forwarded.end) return;

    forEachRoot([&](Oop& root) {
        if (mayBeForwarded(root, forwarded)) root = followForwarding(root);
    });
    // Objects from start on are left to the walk below. If one were visited here too, a field
    // changed from a to b would turn back to a in a two-way exchange.
    for (const Oop object : rememberedObjects())
        if (object < start) remapObject(object, realHeaderOf(object), forwarded);
    // Exchange blocks follow the order of the arrays, not of addresses, and objects in between
    // have none, so the walk must find each block through its header.
    if (purpose == ForwardedFor::Exchange) return remapObjectsIn({start, end}, forwarded);
    remapObjectsIn({start, forwarded.start}, forwarded);
    remapSlidingObjects(forwarded);
    remapObjectsIn({forwarded.end, end}, forwarded);
}

}  // namespace gorvel::core
