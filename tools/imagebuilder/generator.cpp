/*
 * Walks the recorded nodes of a method or block, each of which appends its own instructions to the
 * assembler in `code`. A block gets a generator of its own, linked to the enclosing one through
 * `outer_`. While the block is generated, it collects the outer variables it needs in `copied_`,
 * and the enclosing generator then pushes them in that order to make the closure.
 */
#include "tools/imagebuilder/generator.h"

#include <algorithm>
#include <stdexcept>

namespace gorvel::builder {

namespace {

constexpr int HomeMarkerField = 4;
constexpr int FirstCopiedValueField = 1;

}  // namespace

Generator::Generator(Image& target, const Literal& aClass, const Routine& routine, Generator* outer)
    : image(target), methodClass(aClass), code(routine.arguments), routine_(routine), outer_(outer) {}

Literal Generator::generateMethod() {
    if (routine_.homeMarker) {
        // The frame's handle serves as its own marker.
        const std::string& marker = routine_.homeMarker->name;
        code.pushFrameHandle().name(marker).store({marker, HomeMarkerField});
    }
    emitStatements(routine_.statements);
    if (code.isReachable() && outer_ != nullptr) code.returnValue(nil);
    if (code.isReachable()) code.returnReceiver();
    return code.method();
}

void Generator::emitClosure(const Routine& blockRoutine) {
    Generator inner{image, methodClass, blockRoutine, this};
    // Generating the block is what fills `inner.copied_`, so it must precede the loop below. There
    // `homeOf` runs in this generator and may add the variable to its own `copied_`, which hands
    // it down through nested blocks.
    code.push(inner.generateMethod());
    for (Slot* slot : inner.copied_) code.load(homeOf(*slot));
    code.makeClosure(static_cast<int>(inner.copied_.size()));
}

void Generator::emitBranch(const NodePointer& condition, bool value, const std::string& label) {
    if (condition->emitBranch) return condition->emitBranch(*this, value, label);
    emit(condition);
    if (value)
        code.jumpIfTrue(label);
    else
        code.jumpIfFalse(label);
}

void Generator::emitStatements(const Sequence& statements) {
    for (const NodePointer& node : statements) {
        // An operand is emitted by the node that uses it, and code behind a return or jump is
        // dropped.
        if (node->isOperand || !code.isReachable()) continue;
        emit(node);
        if (node->hasValue) code.pop();
    }
}

void Generator::emitScope(const Sequence& statements) {
    const int depth = code.depth();
    emitStatements(statements);
    if (code.isReachable()) code.pop(code.depth() - depth);
}

void Generator::emitLoopBody(const Sequence& statements, const std::string& exit) {
    loops_.push_back({exit, code.depth()});
    emitScope(statements);
    loops_.pop_back();
}

void Generator::emitLeaveLoop() {
    if (loops_.empty()) throw std::logic_error("leaveLoop: there is no loop in this method or block");
    // Entered at depth 3 and left at depth 5, a loop pops 2 values, so that every way to `exit`
    // arrives at the same depth.
    code.pop(code.depth() - loops_.back().depth).jump(loops_.back().exit);
}

void Generator::emitReturn(const NodePointer& value) {
    // The slot is tested for null below because a block has no receiver, and a node without a slot
    // would otherwise match it.
    if (value->constant) {
        code.returnValue(*value->constant);
    } else if (value->slot && value->slot == routine_.receiver) {
        code.returnReceiver();
    } else {
        emit(value);
        code.returnTop();
    }
}

void Generator::noteSend(const void* identity, std::string_view selector) {
    // The outermost generator keeps the list, so a use in the method and another in its block are
    // caught too.
    if (outer_ != nullptr) return outer_->noteSend(identity, selector);
    if (std::ranges::find(sends_, identity) != sends_.end())
        throw std::logic_error("the answer of " + std::string{selector} +
                               " is used twice: keep it in a Variable");
    sends_.push_back(identity);
}

Place Generator::homeOf(Slot& slot) {
    if (slot.owner == &routine_) return slot.name;
    if (outer_ == nullptr) throw std::logic_error("a variable is used outside its method or block");
    slot.isCaptured = true;
    const auto known = std::ranges::find(copied_, &slot);
    // For a new slot this is the size before `push_back`, which is the index it is about to get:
    // the third copied variable has index 2 and lies in field 3.
    const auto index = static_cast<int>(known - copied_.begin());
    if (known == copied_.end()) copied_.push_back(&slot);
    return {"self", FirstCopiedValueField + index};
}

Place Generator::placeOf(Slot& slot) {
    const Place home = homeOf(slot);
    return slot.isBoxed() ? home.field(0) : home;
}

}  // namespace gorvel::builder
