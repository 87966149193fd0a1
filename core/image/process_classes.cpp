// Finding the processes of an image, along lists that the image or a damaged file may have spoiled.
#include "core/image/process_classes.h"

#include <bit>

#include "core/interpreter/layouts.h"
#include "core/memory/heap_walk.h"
#include "core/memory/remembered_set.h"

namespace gorvel::core {
namespace {

// Visits the processes on a list, and answers whether it holds nothing else. A cycle is no damage: an image
// makes one by resuming a process twice, and runs on.
template <class Visitor>
bool forEachProcessOn(Oop list, Visitor visit) {
    if (!hasPlainFields(list, static_cast<uint32_t>(ListField::Count))) return false;
    // A cycle leads back to the landmark, which is moved on at ever longer intervals.
    Oop landmark = 0;
    uint32_t steps = 0;
    for (Oop link = fieldOf(list, ListField::First); link != heap.nilObject && link != landmark;
         link = fieldOf(link, ProcessField::NextLink)) {
        if (!isProcess(link)) return false;
        if (std::has_single_bit(++steps)) landmark = link;
        visit(link);
    }
    return true;
}

}  // namespace

bool hasPlainFields(Oop oop, uint32_t count) {
    return isPointers(oop) && formatOf(oop) != Format::Weak && !isStackChunk(oop) &&
           pointerSlotCount(oop) >= count;
}

bool isProcess(Oop oop) {
    return hasPlainFields(oop, static_cast<uint32_t>(ProcessField::Count)) && hasClassWord(oop);
}

bool isProcessList(Oop oop) {
    return forEachProcessOn(oop, [](Oop) {});
}

void setAllProcessClasses(WellKnown aClass) {
    const auto setClass = [newClass = wellKnown(aClass)](Oop process) { storeClassWord(process, newClass); };
    const Oop semaphoreClass = wellKnown(WellKnown::SemaphoreClass);
    forEachObject([&](Oop object) {
        if (hasClassWord(object) && classInClassWord(object) == semaphoreClass)
            forEachProcessOn(object, setClass);
    });
    setClass(fieldOf(scheduler(), SchedulerField::ActiveProcess));
    for (const Oop list : referencesOf(fieldOf(scheduler(), SchedulerField::ProcessLists)))
        forEachProcessOn(list, setClass);
}

}  // namespace gorvel::core
