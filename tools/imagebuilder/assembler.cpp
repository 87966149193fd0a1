/*
 * Turns a method written as a chain of calls into a CompiledMethod literal with header, bytecodes
 * and literals. Calls that emit an instruction choose a short form where one fits and carry its
 * effect over to stack_, a model of the frame by slot names, from which later calls work out how
 * far a place lies below the top. Jumps keep the name of their label until bytecodes() lays out
 * the code, so a label may be placed after the jumps to it. method() comes last and demands that
 * the end cannot be reached. Broken rules throw std::logic_error.
 */
#include "tools/imagebuilder/assembler.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace gorvel::builder {

using core::Bytecode;
using core::codeOf;

namespace {

// The slots between the arguments and the first pushed value. They count in distances and in the
// frame size, but have no names.
constexpr int FrameLinkSlots = 2;
// Literal operands count the method's fields from 1, and method() puts three fields (header,
// bytecodes, nil) before the first literal.
constexpr int FirstLiteralOperand = 4;
constexpr int MostArguments = 15;
// The first code of PushTinyInteger pushes -1, so the value 0 has operand 1.
constexpr int LeastTinyInteger = -1;
constexpr uint32_t NamedPrimitiveIndex = 117;

// Where the parts of a method's header lie in its tagged word.
constexpr int FrameSlotsShift = 2;
// Frame slots, at most 255, fill bits 2 to 9; the argument count, at most 15, fills bits 10 to 13.
constexpr int ArgumentCountShift = 10;
constexpr int PrimitiveShift = 21;

void expect(bool condition, const std::string& complaint) {
    if (!condition) throw std::logic_error("assembler: " + complaint);
}

bool fitsByte(int value) { return value >= 0 && value <= UINT8_MAX; }
// Expects numbers that are not negative. Slot 3 and field 2 pack into 0x32.
bool canPack(int high, int low) { return high <= 0xF && low <= 0xF; }
int pack(int high, int low) { return high << 4 | low; }

// Whether equal literals may be one object.
bool isImmutable(const Literal& literal) {
    // The comparison relies on the order of Literal::Kind: the kinds up to Reference are those
    // without contents that could change. A string or array gets an object of its own at each use,
    // because a change made through one use would otherwise show in the others.
    return literal.kind() <= Literal::Kind::Reference || literal.isInstanceOf("Symbol") ||
           literal.isInstanceOf("Float") || literal.isInstanceOf("Character");
}

uint8_t longFormOf(uint8_t shortJump) {
    // One offset serves all jumps, so the long forms must stand in the same order as the short
    // ones.
    return static_cast<uint8_t>(shortJump + codeOf(Bytecode::LongJump) - codeOf(Bytecode::Jump));
}

}  // namespace

int argumentCountOf(std::string_view selector) {
    // A selector that does not begin with a letter is binary and has one argument: + gives 1,
    // at:put: gives 2, size gives 0. The cast is needed because isalpha is undefined for negative
    // characters.
    if (!selector.empty() && std::isalpha(static_cast<unsigned char>(selector.front())) == 0) return 1;
    return static_cast<int>(std::ranges::count(selector, ':'));
}

Place Place::belowTop(int distance) {
    // The empty name marks a place given by its distance, which distanceOf then returns without a
    // search; 0 is the top itself.
    Place place{""};
    place.distanceFromTop = distance;
    return place;
}

// Works on a copy, so one place can serve as the start of several. Fields count from 0 here.
Place Place::field(int index) const {
    Place place = *this;
    place.fields.push_back(index);
    return place;
}

// Lays out self, the arguments and the two nameless link slots: two arguments give 5 slots.
// slotsUpToLink_ is computed from argumentCount_, so the class must declare argumentCount_ first.
Assembler::Assembler(const std::vector<std::string>& arguments)
    : argumentCount_(static_cast<int>(arguments.size())),
      slotsUpToLink_(1 + argumentCount_ + FrameLinkSlots) {
    expect(argumentCount_ <= MostArguments, "too many arguments");
    stack_.emplace_back("self");
    stack_.insert(stack_.end(), arguments.begin(), arguments.end());
    stack_.resize(static_cast<size_t>(slotsUpToLink_));
}

// ---- The model of the stack

void Assembler::changeDepth(int change) {
    // Without this check, popping too much would eat into the link slots and the arguments of the
    // model.
    expect(depth() + change >= 0, "more is popped than was pushed");
    stack_.resize(static_cast<size_t>(std::ssize(stack_) + change));
    greatestDepth_ = std::max(greatestDepth_, depth());
}

int Assembler::distanceOf(const Place& place) const {
    expect(place.fields.size() <= 2, "no instruction reaches through three objects");
    if (place.name.empty()) return place.distanceFromTop;
    // The search starts at the top, so a newer slot hides an older one of the same name.
    const auto slot = std::find(stack_.rbegin(), stack_.rend(), place.name);
    expect(slot != stack_.rend(), "no slot is called " + place.name + " here");
    return static_cast<int>(slot - stack_.rbegin());
}

Assembler& Assembler::name(std::string slotName) {
    expect(depth() > 0, "there is no slot to call " + slotName);
    stack_.back() = std::move(slotName);
    return *this;
}

Assembler& Assembler::temporaries(const std::vector<std::string>& names) {
    if (names.size() == 1)
        emit(Bytecode::PushNil);
    else
        emit(Bytecode::PushNils, {static_cast<int>(names.size())});
    // The nils are emitted first, so that the slots exist. The last name ends on the top slot and
    // the first lies deepest.
    std::ranges::copy_backward(names, stack_.end());
    return *this;
}

// ---- Emitting

void Assembler::append(std::vector<uint8_t> bytes, std::string target) {
    // Some effects depend on an operand, and the last byte is what stackEffect is given; a count
    // therefore has to be the last operand. This must happen before the bytes are moved away.
    changeDepth(core::bytecodeInfo[bytes.front()].stackEffect(bytes.back()));
    instructions_.push_back({std::move(bytes), std::move(target)});
}

Assembler& Assembler::emit(Bytecode bytecode, std::initializer_list<int> operands) {
    std::vector<uint8_t> bytes{codeOf(bytecode)};
    for (const int operand : operands) {
        expect(fitsByte(operand), "the operand " + std::to_string(operand) + " is out of range");
        bytes.push_back(static_cast<uint8_t>(operand));
    }
    append(std::move(bytes));
    return *this;
}

// Emits an instruction that holds its operand in its code, if there is one for that operand.
bool Assembler::emitNear(Bytecode bytecode, int operand) {
    // A family of near forms has codeCount successive codes. Outside that range nothing is
    // emitted, and the false tells the caller to use a longer form.
    if (operand < 0 || operand >= core::bytecodeInfo[codeOf(bytecode)].codeCount) return false;
    append({static_cast<uint8_t>(codeOf(bytecode) + operand)});
    return true;
}

Assembler& Assembler::raw(std::initializer_list<uint8_t> bytes) {
    // The bytes are cut into instructions by the length table, so that the model of the stack
    // follows them too.
    for (const uint8_t* next = bytes.begin(); next != bytes.end();) {
        const int length = core::bytecodeInfo[*next].length;
        expect(length <= bytes.end() - next, "raw bytes end inside an instruction");
        append({next, next + length});
        next += length;
    }
    // Raw jumps and returns may lead anywhere, so the end of the method is the caller's concern.
    isReachable_ =
        isReachable_ && (bytes.size() == 0 ||
                         core::bytecodeInfo[instructions_.back().bytes.front()].flow != core::Flow::Leave);
    return *this;
}

// ---- Literals and primitives

uint8_t Assembler::literalOperand(const Literal& value) {
    // A literal that may be shared is looked up first; the others go to the end as new ones. As
    // end() gives the index that a new literal will get, the operand is right in both cases. With
    // operands from 4 to 255, a method holds at most 252 literals.
    const auto known = isImmutable(value) ? std::ranges::find(literals_, value) : literals_.end();
    const int operand = FirstLiteralOperand + static_cast<int>(known - literals_.begin());
    expect(fitsByte(operand), "too many literals for one method");
    if (known == literals_.end()) literals_.push_back(value);
    return static_cast<uint8_t>(operand);
}

Assembler& Assembler::primitive(uint32_t index) {
    primitive_ = index;
    return *this;
}

Assembler& Assembler::namedPrimitive(const Literal& module, const Literal& function) {
    // Has to be called before anything that adds a literal, because the array must be the first.
    expect(literals_.empty(), "a named primitive must be the first literal");
    literalOperand(arrayOf({module, function, 0, 0}));
    return primitive(NamedPrimitiveIndex);
}

// ---- Moving values

Assembler& Assembler::push(const Literal& value) {
    if (value.isNil()) return emit(Bytecode::PushNil);
    if (value.kind() == Literal::Kind::Boolean)
        return emit(value.boolean() ? Bytecode::PushTrue : Bytecode::PushFalse);
    if (value.kind() == Literal::Kind::SmallInteger) {
        // The value -1 or 0 can go into the code itself, further values up to 255 into a byte, and
        // the rest, such as -2, become literals.
        if (emitNear(Bytecode::PushTinyInteger, value.number() - LeastTinyInteger)) return *this;
        if (fitsByte(value.number())) return emit(Bytecode::PushByte, {value.number()});
    }
    const int operand = literalOperand(value);
    if (emitNear(Bytecode::PushNearLiteral, operand - FirstLiteralOperand)) return *this;
    return emit(Bytecode::PushLiteral, {operand});
}

// The operands of loads count slots and fields from 1.
Assembler& Assembler::load(const Place& place) {
    // Distances count from 0 and slots from 1, so the top is slot 1; near forms count from 0
    // again.
    const int slot = distanceOf(place) + 1;
    if (place.fields.empty())
        return emitNear(Bytecode::PushNearSlot, slot - 1) ? *this : emit(Bytecode::PushSlot, {slot});

    const int field = place.fields[0] + 1;
    if (place.fields.size() == 1) {
        if (field == 1) return emit(Bytecode::PushFirstField, {slot});
        if (canPack(slot, field)) return emit(Bytecode::PushFieldPacked, {pack(slot, field)});
        return emit(Bytecode::PushField, {slot, field});
    }

    const int inner = place.fields[1] + 1;
    if (inner == 1 && canPack(slot, field)) return emit(Bytecode::PushBoxed, {pack(slot, field)});
    // This form fixes the outer field as the second one, so its byte has room for the slot and the
    // inner field.
    if (field == 2 && canPack(slot, inner)) return emit(Bytecode::PushFieldOfCopied, {pack(slot, inner)});
    return emit(Bytecode::PushInnerField, {slot, field, inner});
}

// Lets store and popInto share one choice of forms. Both list their codes in the order of these
// members.
struct Assembler::StoreCodes {
    Bytecode slot, nearSlot, field, packedField, innerField, boxed;
};

Assembler& Assembler::emitStore(const Place& place, const StoreCodes& codes) {
    // No 1 is added as in load: the value to be stored lies on top, and slots count from the one
    // below it. A variable directly under the value has distance 1 and slot 1, which is near
    // operand 0.
    const int slot = distanceOf(place);
    if (place.fields.empty()) return emitNear(codes.nearSlot, slot - 1) ? *this : emit(codes.slot, {slot});

    const int field = place.fields[0] + 1;
    const bool isPacked = canPack(slot, field);
    if (place.fields.size() == 1)
        return isPacked ? emit(codes.packedField, {pack(slot, field)}) : emit(codes.field, {slot, field});

    const int inner = place.fields[1] + 1;
    if (inner == 1 && isPacked) return emit(codes.boxed, {pack(slot, field)});
    return emit(codes.innerField, {slot, field, inner});
}

Assembler& Assembler::store(const Place& place) {
    return emitStore(place, {Bytecode::StoreSlot, Bytecode::StoreNearSlot, Bytecode::StoreField,
                             Bytecode::StoreFieldPacked, Bytecode::StoreInnerField, Bytecode::StoreBoxed});
}

Assembler& Assembler::popInto(const Place& place) {
    return emitStore(place,
                     {Bytecode::PopIntoSlot, Bytecode::PopIntoNearSlot, Bytecode::PopIntoField,
                      Bytecode::PopIntoFieldPacked, Bytecode::PopIntoInnerField, Bytecode::PopIntoBoxed});
}

Assembler& Assembler::pop(int count) {
    if (count == 0) return *this;
    return count == 1 ? emit(Bytecode::Pop) : emit(Bytecode::PopMany, {count});
}

// ---- Sends

Assembler& Assembler::send(std::string_view selector) {
    const int argumentCount = argumentCountOf(selector);
    // The position in SpecialSelectors is added to the first special code, so the table must keep
    // the order of the bytecodes. Such a send needs no literal.
    const auto* special = std::ranges::find(SpecialSelectors, selector);
    if (special == SpecialSelectors.end()) return send(symbol(selector), argumentCount);
    // changeDepth sees just the net effect and would miss a lacking receiver: one argument on an
    // otherwise empty stack would still end at depth 0.
    expect(depth() > argumentCount, "too little on the stack for " + std::string{selector});
    append({static_cast<uint8_t>(codeOf(core::FirstSpecialBytecode) + (special - SpecialSelectors.begin()))});
    return *this;
}

Assembler& Assembler::send(const Literal& selector, int argumentCount) {
    constexpr std::array Near{Bytecode::SendNear0, Bytecode::SendNear1, Bytecode::SendNear2};
    constexpr std::array Counted{Bytecode::Send0, Bytecode::Send1, Bytecode::Send2, Bytecode::Send3,
                                 Bytecode::Send4};
    // Tested outside expect, so that the selector is turned into text on failure alone.
    if (depth() <= argumentCount) expect(false, "too little on the stack for " + toString(selector));
    const int operand = literalOperand(selector);
    const auto count = static_cast<size_t>(argumentCount);
    if (count < Near.size() && emitNear(Near[count], operand - FirstLiteralOperand)) return *this;
    if (count < Counted.size()) return emit(Counted[count], {operand});
    return emit(Bytecode::Send, {operand, argumentCount});
}

Assembler& Assembler::sendSuper(std::string_view selector, const Literal& methodClass) {
    // Braces are evaluated from left to right, so the selector enters the literals before the
    // class. The argument count stands last, where append looks for it.
    return emit(Bytecode::SendSuper,
                {literalOperand(symbol(selector)), literalOperand(methodClass), argumentCountOf(selector)});
}

Assembler& Assembler::sendPopped(int argumentCount) { return emit(Bytecode::SendPopped, {argumentCount}); }

// ---- Jumps

Assembler::Label& Assembler::reach(const std::string& labelName) {
    // The first mention of a label records the stack; a later one must agree in depth. After a
    // jump or return the model says nothing about how the next code is reached, so it is not
    // compared.
    Label& reached = labels_.try_emplace(labelName, Label{stack_, {}}).first->second;
    expect(!isReachable_ || reached.stack.size() == stack_.size(),
           "the stack has two depths at label " + labelName);
    return reached;
}

Assembler& Assembler::label(const std::string& labelName) {
    // Asked before reach, which would itself enter the name.
    const bool isJumpedTo = labels_.contains(labelName);
    Label& placed = reach(labelName);
    expect(!placed.instruction, "two labels are called " + labelName);
    placed.instruction = instructions_.size();
    // Code after a jump or return is entered through the label alone, so the stack is the one
    // recorded there.
    if (!isReachable_) stack_ = placed.stack;
    isReachable_ = isReachable_ || isJumpedTo;
    return *this;
}

Assembler& Assembler::emitJump(Bytecode bytecode, const std::string& labelName) {
    // Appended before reach, so that a conditional jump has already taken its condition off the
    // stack that the label records.
    append({codeOf(bytecode)}, labelName);
    // A label that is already placed lies behind, and Jump is the one form with a backward twin.
    if (reach(labelName).instruction) {
        expect(bytecode == Bytecode::Jump, "a conditional jump cannot go back to " + labelName);
        instructions_.back().bytes = {codeOf(Bytecode::JumpBack)};
    }
    if (bytecode == Bytecode::Jump) isReachable_ = false;
    return *this;
}

Assembler& Assembler::jump(const std::string& labelName) { return emitJump(Bytecode::Jump, labelName); }

Assembler& Assembler::jumpIfTrue(const std::string& labelName) {
    return emitJump(Bytecode::JumpIfTrue, labelName);
}

Assembler& Assembler::jumpIfFalse(const std::string& labelName) {
    return emitJump(Bytecode::JumpIfFalse, labelName);
}

// ---- Frames and closures

Assembler& Assembler::pushFrameHandle() { return emit(Bytecode::PushFrameHandle, {depth()}); }
Assembler& Assembler::makeBox() { return emit(Bytecode::MakeBox); }

Assembler& Assembler::makeClosure(int copiedCount) {
    if (copiedCount == 1) return emit(Bytecode::MakeClosure1);
    if (copiedCount == 2) return emit(Bytecode::MakeClosure2);
    return emit(Bytecode::MakeClosure, {copiedCount});
}

// `atLink` is the form for a frame that holds nothing but the value to return, if that.
Assembler& Assembler::emitReturn(Bytecode bytecode, std::optional<Bytecode> atLink, int valueCount) {
    // With one value on the stack, returnTop takes the form at the link, which needs no operand;
    // otherwise the depth is given.
    if (atLink && depth() == valueCount)
        emit(*atLink);
    else
        emit(bytecode, {depth()});
    changeDepth(-valueCount);
    isReachable_ = false;
    return *this;
}

Assembler& Assembler::returnTop() { return emitReturn(Bytecode::ReturnTop, Bytecode::ReturnTopAtLink, 1); }

Assembler& Assembler::returnReceiver() {
    return emitReturn(Bytecode::ReturnReceiver, Bytecode::ReturnReceiverAtLink, 0);
}

Assembler& Assembler::returnValue(const Literal& value) {
    if (value.isNil()) return emitReturn(Bytecode::ReturnNil, {}, 0);
    if (value.kind() != Literal::Kind::Boolean) return push(value).returnTop();
    return emitReturn(value.boolean() ? Bytecode::ReturnTrue : Bytecode::ReturnFalse, {}, 0);
}

// Unlike the other returns, this one leaves the code after it reachable, so a return or jump still
// has to follow.
Assembler& Assembler::returnNonLocal() {
    emit(Bytecode::ReturnNonLocal);
    changeDepth(-1);
    return *this;
}

// ---- The result

std::vector<uint8_t> Assembler::encode(size_t index, const std::vector<int>& offsets) const {
    const Instruction& instruction = instructions_[index];
    if (instruction.target.empty()) return instruction.bytes;

    const std::optional<size_t> target = labels_.at(instruction.target).instruction;
    expect(target.has_value(), "there is no label " + instruction.target);
    // Measured from the end of the jump, hence index + 1; the code tells the direction. A distance
    // of 300 needs the long form, with the bytes 1 and 44.
    const int distance = std::abs(offsets[*target] - offsets[index + 1]);
    expect(distance <= UINT16_MAX, "the jump to " + instruction.target + " is too long");
    const uint8_t code = instruction.bytes.front();
    const auto low = static_cast<uint8_t>(distance);
    if (fitsByte(distance)) return {code, low};
    return {longFormOf(code), static_cast<uint8_t>(distance >> 8), low};
}

// Jumps start short, and distances only grow, so laying the code out again and again comes to rest.
std::vector<uint8_t> Assembler::bytecodes() const {
    // All zeros at first, which makes each distance 0 and each jump short. The extra entry is the
    // end of the code, where a label may stand.
    std::vector<int> offsets(instructions_.size() + 1);
    for (;;) {
        std::vector<uint8_t> code;
        std::vector<int> newOffsets{0};
        for (size_t i = 0; i < instructions_.size(); ++i) {
            for (const uint8_t byte : encode(i, offsets)) code.push_back(byte);
            newOffsets.push_back(static_cast<int>(code.size()));
        }
        // Equal offsets mean that the jumps were encoded with the very positions they now have;
        // until then another round is needed.
        if (newOffsets == offsets) return code;
        offsets = std::move(newOffsets);
    }
}

Literal Assembler::method() const {
    expect(!isReachable_, "the method does not end in a return or a jump");
    const int frameSlots = FrameLinkSlots + greatestDepth_;
    expect(fitsByte(frameSlots), "the frame is too large");
    const uint32_t header = static_cast<uint32_t>(frameSlots << FrameSlotsShift) |
                            static_cast<uint32_t>(argumentCount_ << ArgumentCountShift) |
                            primitive_ << PrimitiveShift;
    // The header was put together in its tagged form, so the shift takes the tag bit off. Five
    // frame slots and one argument give 20 + 1024 = 1044, stored as 522. The signed cast comes
    // first, so that a primitive number from 1024 on, which sets bit 31, keeps its sign.
    Literals fields{static_cast<int32_t>(header) >> 1, bytecodes(), nil};
    fields.insert(fields.end(), literals_.begin(), literals_.end());
    return instanceOf("CompiledMethod", std::move(fields));
}

}  // namespace gorvel::builder
