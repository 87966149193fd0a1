// The assembler: one method, instruction by instruction.
//
// It keeps a model of the stack, so slots go by name and the frame size is computed, and it picks the
// shortest encoding of everything. Mistakes throw std::logic_error.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/interpreter/bytecodes.h"
#include "tools/imagebuilder/literal.h"

namespace gorvel::builder {

// What the kernel calls the messages that have a bytecode of their own, in the order of the codes.
inline constexpr std::array<std::string_view, core::SpecialSelectorCount> SpecialSelectors{
    "isNil",  "ensure:", "+",    "-",    "<",        ">",         "<=",    ">=",      "=",
    "~=",     "*",       "/",    "\\\\", "@",        "bitShift:", "//",    "bitAnd:", "bitOr:",
    "at:",    "at:put:", "size", "next", "nextPut:", "atEnd",     "==",    "class",   "value",
    "value:", "do:",     "new",  "new:", "x",        "y",         "notNil"};

int argumentCountOf(std::string_view selector);

// A stack slot, a field of the object in it, or a field of that field. Fields count from 0. So the contents
// of a box are {"box", 0}, and a closure finds its first copied value at {"self", 1}.
struct Place {
    Place(const char* slotName) : name(slotName) {}
    Place(std::string slotName) : name(std::move(slotName)) {}
    Place(std::string slotName, int field) : name(std::move(slotName)), fields{field} {}
    Place(std::string slotName, int field, int inner) : name(std::move(slotName)), fields{field, inner} {}

    // A slot by its distance from the top, as it is before the instruction.
    static Place belowTop(int distance);
    Place field(int index) const;

    std::string name;
    int distanceFromTop = 0;
    std::vector<int> fields;
};

class Assembler {
public:
    // The receiver, which for a block is its closure, is called "self".
    explicit Assembler(const std::vector<std::string>& arguments = {});

    Assembler& primitive(uint32_t index);
    // Must come before any other literal. The module's name may be nil.
    Assembler& namedPrimitive(const Literal& module, const Literal& function);

    // Pushes a nil for each, and names its slot.
    Assembler& temporaries(const std::vector<std::string>& names);
    // Names the top slot, until it is popped.
    Assembler& name(std::string slotName);

    Assembler& push(const Literal& value);
    Assembler& load(const Place& place);
    Assembler& duplicate() { return load(Place::belowTop(0)); }
    Assembler& store(const Place& place);
    Assembler& popInto(const Place& place);
    Assembler& pop(int count = 1);

    // A special selector gets its own bytecode.
    Assembler& send(std::string_view selector);
    // Any object as the selector, and never a special bytecode.
    Assembler& send(const Literal& selector, int argumentCount);
    // The lookup starts above `methodClass`.
    Assembler& sendSuper(std::string_view selector, const Literal& methodClass);
    // The selector lies on top of the arguments.
    Assembler& sendPopped(int argumentCount);

    // The stack must be equally deep on every way to a label. Only `jump` can go backward.
    Assembler& label(const std::string& labelName);
    Assembler& jump(const std::string& labelName);
    Assembler& jumpIfTrue(const std::string& labelName);
    Assembler& jumpIfFalse(const std::string& labelName);

    Assembler& pushFrameHandle();
    Assembler& makeBox();
    // Of the block's method and the copied values that were pushed after it.
    Assembler& makeClosure(int copiedCount);

    Assembler& returnTop();
    Assembler& returnReceiver();
    Assembler& returnValue(const Literal& value);
    // The home marker lies on top of the value. If the home is gone, an answer takes the place of both.
    Assembler& returnNonLocal();

    // Whole instructions as they are. Their effect on the stack is taken from the instruction set.
    Assembler& raw(std::initializer_list<uint8_t> bytes);
    // Adds a literal if need be, and answers the operand that names it.
    uint8_t literalOperand(const Literal& value);

    // The slots in use above the frame link.
    int depth() const { return static_cast<int>(stack_.size()) - slotsUpToLink_; }
    bool isReachable() const { return isReachable_; }

    std::vector<uint8_t> bytecodes() const;
    // The CompiledMethod, for a class or for a closure.
    Literal method() const;

private:
    using Bytecode = core::Bytecode;
    // The names of the frame's slots, from the receiver up; most are empty.
    using Stack = std::vector<std::string>;

    struct Instruction {
        std::vector<uint8_t> bytes;  // of a jump, only the code of its short form
        std::string target;
    };
    struct Label {
        Stack stack;
        std::optional<size_t> instruction;
    };
    struct StoreCodes;

    Assembler& emit(Bytecode bytecode, std::initializer_list<int> operands = {});
    bool emitNear(Bytecode bytecode, int operand);
    Assembler& emitStore(const Place& place, const StoreCodes& codes);
    Assembler& emitJump(Bytecode bytecode, const std::string& labelName);
    Assembler& emitReturn(Bytecode bytecode, std::optional<Bytecode> atLink, int valueCount);
    void append(std::vector<uint8_t> bytes, std::string target = {});
    void changeDepth(int change);
    Label& reach(const std::string& labelName);
    int distanceOf(const Place& place) const;
    std::vector<uint8_t> encode(size_t index, const std::vector<int>& offsets) const;

    int argumentCount_;
    int slotsUpToLink_;
    uint32_t primitive_ = 0;
    Stack stack_;
    int greatestDepth_ = 0;
    bool isReachable_ = true;
    Literals literals_;
    std::vector<Instruction> instructions_;
    std::map<std::string, Label> labels_;
};

}  // namespace gorvel::builder
