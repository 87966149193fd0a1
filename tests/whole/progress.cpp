/*
 * Observes a single primitive call by putting a changed copy of the operations table in the way.
 * The replaced entries note what the primitive asks for in watched, and then pass the request on
 * to the real table. One of them can also hand out private copies of operand bodies, kept in lent.
 * Both records are global and reset by watchCall, so calls must be watched one at a time.
 */
#include "tests/whole/progress.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "core/interpreter/registers.h"
#include "core/memory/heap.h"
#include "core/modules/operations_table.h"
#include "gorvel/value.h"
#include "tests/support/machine.h"

namespace gorvel::test {
namespace {

constexpr size_t LargestHandle = 64;

// hasJustCounted is true from the argument count until the primitive reads an operand or asks
// about failure. A failure marked in that interval is taken as a refusal of the count.
struct {
    Progress progress;
    size_t operandCount = 0;
    bool hasJustCounted = false;
} watched;

struct {
    bool isLending = false;
    // As they were when the operands had been made. Objects that are made or moved later are not lent.
    Oop operandsEnd = 0;
    int32_t collections = 0;
    std::map<Oop, std::unique_ptr<uint8_t[]>> copies;
} lent;

// Copies are found by address, so lending stops as soon as this number changes: a collection may
// have moved the objects.
int32_t collectionCount() {
    return core::heap.statistics.fullCollections + core::heap.statistics.incrementalCollections;
}

const OperationsTable& real() { return core::operationsTable(); }

void* fixedFieldsStart(Oop object) {
    void* const body = real().fixedFieldsStart(object);
    if (!lent.isLending || object >= lent.operandsEnd || collectionCount() != lent.collections ||
        !real().hasWordOrByteFormat(object))
        return body;
    // One copy per object and call, so that asking twice gives the same address and the primitive
    // sees its own writes. The block is exactly as long as the body, which lets a sanitizer notice
    // the first byte beyond it.
    std::unique_ptr<uint8_t[]>& copy = lent.copies[object];
    if (!copy) {
        const auto size = static_cast<size_t>(real().bodyByteSize(object));
        copy.reset(new uint8_t[size]);
        std::memcpy(copy.get(), body, size);
    }
    return copy.get();
}

// Every primitive begins with this.
int32_t callArgCount() {
    // Zero means not yet noted. Only the first request sets the limit, so results allocated later
    // lie above it.
    if (lent.operandsEnd == 0) {
        lent.operandsEnd = core::heap.freeBlock;
        lent.collections = collectionCount();
    }
    watched.hasJustCounted = watched.progress.operandsRead.empty();
    return real().callArgCount();
}

Oop itemAtDepth(int32_t depth) {
    watched.hasJustCounted = false;
    auto& read = watched.progress.operandsRead;
    // Depth 0 is the last operand: of three, depth 0 is operand 2 and depth 2 the receiver. Depth
    // 3 wraps round to a huge number, which the comparison below catches.
    const size_t operand = watched.operandCount - 1 - depth;
    if (operand >= watched.operandCount)
        ++watched.progress.checksFailed;
    else if (std::ranges::count(read, operand) == 0)
        read.push_back(operand);
    return real().itemAtDepth(depth);
}

void markPrimFailed() {
    watched.progress.refusedArgumentCount |= watched.hasJustCounted;
    ++watched.progress.checksFailed;
    real().markPrimFailed();
}

int32_t primFailed() {
    watched.hasJustCounted = false;
    // Adds one only if nothing has failed so far.
    watched.progress.stagesPassed += core::registers.successFlag;
    return real().primFailed();
}

// For the operations that fail by themselves.
template <auto Operation>
auto countingFailure(Oop object) {
    // The flag is raised first, so that a failure here can be told from an earlier one. Afterwards
    // the earlier failure is put back: if the flag was down and the operation succeeds, nothing is
    // counted and the flag stays down.
    const bool wasSucceeding = std::exchange(core::registers.successFlag, true);
    const auto value = (real().*Operation)(object);
    watched.progress.checksFailed += !core::registers.successFlag;
    core::registers.successFlag &= wasSucceeding;
    return value;
}

OperationsTable watchingTable() {
    OperationsTable table = real();
    table.fixedFieldsStart = fixedFieldsStart;
    table.callArgCount = callArgCount;
    table.itemAtDepth = itemAtDepth;
    table.markPrimFailed = markPrimFailed;
    table.primFailed = primFailed;
    table.truthValueOf = countingFailure<&OperationsTable::truthValueOf>;
    table.floatContentsOf = countingFailure<&OperationsTable::floatContentsOf>;
    table.signed32ValueOf = countingFailure<&OperationsTable::signed32ValueOf>;
    table.unsigned32ValueOf = countingFailure<&OperationsTable::unsigned32ValueOf>;
    table.signed64ValueOf = countingFailure<&OperationsTable::signed64ValueOf>;
    table.unsigned64ValueOf = countingFailure<&OperationsTable::unsigned64ValueOf>;
    return table;
}

}  // namespace

Progress watchCall(std::string_view module, std::string_view function, const Literals& operands,
                   Bodies bodies) {
    static const OperationsTable table = watchingTable();
    // All built-in modules share this pointer, and the loading of any of them sets it back.
    vm = &table;
    // Must precede the call, since the replaced entries write here while it runs.
    watched = {{}, operands.size(), false};
    lent = {bodies == Bodies::Lent, 0, 0, {}};
    const Handle answer = Machine::callInWith(module, function, operands);
    lent.isLending = false;
    watched.progress.succeeded = !answer.failed();
    // Only short byte objects are kept, as only they could be handles.
    if (!answer.failed() && Value{answer.oop()}.isBytes() && answer.size() <= LargestHandle)
        watched.progress.answer = answer.literal();
    return watched.progress;
}

}  // namespace gorvel::test
