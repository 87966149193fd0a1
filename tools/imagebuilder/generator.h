// What lies beneath code.h: the record of a method's body, and the generator that turns it into instructions.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/imagebuilder/assembler.h"
#include "tools/imagebuilder/code.h"

namespace gorvel::builder {

class Generator;
class Image;
struct Routine;

// A receiver, argument or temporary.
struct Slot {
    const Routine* owner = nullptr;
    std::string name = {};
    bool isAssigned = false;
    bool isCaptured = false;

    // Blocks get copies, so a variable that changes must be shared through a box.
    bool isBoxed() const { return isAssigned && isCaptured; }
};

using Emitter = std::function<void(Generator&)>;
// Jumps to the label if the condition has the given value.
using BranchEmitter = std::function<void(Generator&, bool value, const std::string& label)>;

struct Node {
    Emitter emit = {};  // pushes the value, if it has one
    BranchEmitter emitBranch = {};
    std::optional<Literal> constant = {};
    std::shared_ptr<Slot> slot = {};
    bool hasValue = true;
    bool isOperand = false;  // of another node, so no statement of its own
};

using NodePointer = std::shared_ptr<Node>;
using Sequence = std::vector<NodePointer>;

// A method or a block.
struct Routine {
    Routine* outer = nullptr;
    std::shared_ptr<Slot> receiver = {};    // of a method
    std::shared_ptr<Slot> homeMarker = {};  // of a method that its blocks return from
    std::vector<std::string> arguments = {};
    Sequence statements = {};
};

class Generator {
public:
    // `outer` generates the routine that a block is in.
    Generator(Image& target, const Literal& aClass, const Routine& routine, Generator* outer = nullptr);

    Literal generateMethod();
    void emitClosure(const Routine& blockRoutine);

    void emit(const NodePointer& node) { node->emit(*this); }
    void emitBranch(const NodePointer& condition, bool value, const std::string& label);
    // Pops the variables that the statements declare.
    void emitScope(const Sequence& statements);
    // The statements may jump to `exit` through emitLeaveLoop.
    void emitLoopBody(const Sequence& statements, const std::string& exit);
    void emitLeaveLoop();
    void emitReturn(const NodePointer& value);
    // Refuses a send that is emitted a second time, which is seldom what its author meant.
    void noteSend(const void* identity, std::string_view selector);

    // Where the variable's value is.
    Place placeOf(Slot& slot);
    std::string newLabel() { return std::to_string(++labelCount_); }

    Image& image;
    const Literal& methodClass;
    Assembler code;

private:
    struct Loop {
        std::string exit;
        int depth;
    };

    void emitStatements(const Sequence& statements);
    // Where the variable's value or its box is.
    Place homeOf(Slot& slot);

    const Routine& routine_;
    Generator* outer_;
    std::vector<Slot*> copied_;
    std::vector<Loop> loops_;
    std::vector<const void*> sends_;
    int labelCount_ = 0;
};

// The lambda takes the receiver and the arguments, or nothing.
Literal compileMethod(Image& image, const Literal& methodClass, const Body& body, uint32_t primitiveIndex);

}  // namespace gorvel::builder
