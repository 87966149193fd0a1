// Each construct records a node whose emitter knows the instructions for it.
#include "tools/imagebuilder/code.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "tools/imagebuilder/generator.h"
#include "tools/imagebuilder/image.h"

namespace gorvel::builder {

namespace {

// ---- Recording

struct Recording {
    Routine* routine = nullptr;
    Sequence* sequence = nullptr;
};

thread_local Recording recording;
thread_local uint64_t slotCount = 0;

// Directs what is recorded for as long as it is in scope.
class RecordInto {
public:
    RecordInto(Routine& routine, Sequence& sequence)
        : saved_(std::exchange(recording, {&routine, &sequence})) {}
    RecordInto(const RecordInto&) = delete;
    RecordInto& operator=(const RecordInto&) = delete;
    ~RecordInto() { recording = saved_; }

private:
    Recording saved_;
};

Routine& currentRoutine() {
    if (recording.routine == nullptr) throw std::logic_error("code can only be written inside a method");
    return *recording.routine;
}

Routine& currentMethod() {
    Routine* routine = &currentRoutine();
    while (routine->outer != nullptr) routine = routine->outer;
    return *routine;
}

NodePointer record(Node node) {
    currentRoutine();
    return recording.sequence->emplace_back(std::make_shared<Node>(std::move(node)));
}

Expr expression(Emitter emit) { return Expr{record({.emit = std::move(emit)})}; }
void statement(Emitter emit) { record({.emit = std::move(emit), .hasValue = false}); }

NodePointer use(const Expr& operand) {
    operand.node()->isOperand = true;
    return operand.node();
}

Sequence useAll(const std::vector<Expr>& operands) {
    Sequence nodes;
    for (const Expr& operand : operands) nodes.push_back(use(operand));
    return nodes;
}

Sequence recordScope(const Statements& statements) {
    Sequence sequence;
    const RecordInto scope{currentRoutine(), sequence};
    if (statements) statements();
    return sequence;
}

std::shared_ptr<Slot> newSlot(const Routine& owner) {
    return std::make_shared<Slot>(Slot{&owner, "variable " + std::to_string(++slotCount)});
}

Expr reading(const std::shared_ptr<Slot>& slot) {
    const Emitter emit = [slot](Generator& out) { out.code.load(out.placeOf(*slot)); };
    return Expr{std::make_shared<Node>(Node{.emit = emit, .slot = slot})};
}

void recordRoutine(Routine& routine, const Body& body) {
    std::vector<Expr> parameters;
    if (routine.receiver) parameters.push_back(reading(routine.receiver));
    while (parameters.size() < body.parameterCount()) {
        const auto argument = newSlot(routine);
        routine.arguments.push_back(argument->name);
        parameters.push_back(reading(argument));
    }
    const RecordInto scope{routine, routine.statements};
    body.record(parameters);
}

// ---- Shared forms

void emitChoice(Generator& out, const BranchEmitter& branch, const Emitter& ifSo, const Emitter& ifNot) {
    const std::string otherwise = out.newLabel();
    const std::string end = out.newLabel();
    branch(out, false, otherwise);
    ifSo(out);
    if (ifNot && out.code.isReachable()) out.code.jump(end);
    out.code.label(otherwise);
    if (ifNot) ifNot(out);
    out.code.label(end);
}

BranchEmitter branchOn(const Expr& condition) {
    return [node = use(condition)](Generator& out, bool value, const std::string& label) {
        out.emitBranch(node, value, label);
    };
}

// A condition that is best written as jumps, and pushes a Boolean only if it has to.
Expr jumpingCondition(const BranchEmitter& branch) {
    const Emitter emit = [branch](Generator& out) {
        emitChoice(
            out, branch, [](Generator& so) { so.code.push(true); },
            [](Generator& notSo) { notSo.code.push(false); });
    };
    return Expr{record({.emit = emit, .emitBranch = branch})};
}

// The object's place, if instructions can reach its fields there.
std::optional<Place> directPlaceOf(Generator& out, const NodePointer& object) {
    if (!object->slot) return {};
    const Place place = out.placeOf(*object->slot);
    return place.fields.size() < 2 ? std::optional{place} : std::nullopt;
}

// Sends a message that every object understands by running the primitive of `method`.
Expr primitiveSend(const std::string& title, const std::vector<Expr>& operands,
                   const std::function<void(Assembler&)>& declarePrimitive) {
    const size_t argumentCount = operands.size() - 1;
    Assembler method{std::vector<std::string>(argumentCount)};
    declarePrimitive(method);
    const std::string selector = title + std::string(argumentCount, ':');
    return expression([selector, argumentCount, nodes = useAll(operands),
                       body = method.returnValue(failure).method()](Generator& out) {
        out.noteSend(&selector, selector);
        if (!out.image.defines("Object", selector)) out.image.define("Object", selector, body);
        for (const NodePointer& node : nodes) out.emit(node);
        out.code.send(symbol(selector), static_cast<int>(argumentCount));
    });
}

void loop(const std::optional<Expr>& condition, const Statements& body) {
    const BranchEmitter branch = condition ? branchOn(*condition) : nullptr;
    statement([branch, statements = recordScope(body)](Generator& out) {
        const std::string start = out.newLabel();
        const std::string exit = out.newLabel();
        out.code.label(start);
        if (branch) branch(out, false, exit);
        out.emitLoopBody(statements, exit);
        if (out.code.isReachable()) out.code.jump(start);
        out.code.label(exit);
    });
}

}  // namespace

// ---- Expr

NodePointer Expr::constantNode(const Literal& constant) {
    const Emitter emit = [constant](Generator& out) { out.code.push(constant); };
    return std::make_shared<Node>(Node{.emit = emit, .constant = constant});
}

Expr Expr::sendWith(std::string_view selector, const std::vector<Expr>& arguments) const {
    if (static_cast<size_t>(argumentCountOf(selector)) != arguments.size())
        throw std::logic_error("the wrong number of arguments for " + std::string{selector});
    const bool mayRepeat = (selector != "new" && selector != "new:" && selector != "next" &&
                            std::ranges::count(SpecialSelectors, selector) != 0) ||
                           selector == "bitXor:";
    return expression([mayRepeat, name = std::string{selector}, receiver = use(*this),
                       nodes = useAll(arguments)](Generator& out) {
        if (!mayRepeat) out.noteSend(&name, name);
        out.emit(receiver);
        for (const NodePointer& node : nodes) out.emit(node);
        out.code.send(name);
    });
}

Expr Expr::evaluate(const std::vector<Expr>& arguments) const {
    std::string selector = arguments.empty() ? "value" : "";
    for (size_t i = 0; i < arguments.size(); ++i) selector += "value:";
    return sendWith(selector, arguments);
}

Expr Expr::field(int index) const {
    return expression([index, object = use(*this)](Generator& out) {
        if (const auto place = directPlaceOf(out, object)) {
            out.code.load(place->field(index));
        } else {
            out.emit(object);
            out.code.load(Place::belowTop(0).field(index)).popInto(Place::belowTop(1));
        }
    });
}

void Expr::setField(int index, const Expr& newValue) const {
    statement([index, object = use(*this), value = use(newValue)](Generator& out) {
        const auto place = directPlaceOf(out, object);
        if (!place) out.emit(object);
        out.emit(value);
        out.code.popInto(place.value_or(Place::belowTop(1)).field(index));
        if (!place) out.code.pop();
    });
}

Expr Expr::orElse(const Expr& alternative) const {
    return expression([first = use(*this), second = use(alternative)](Generator& out) {
        const std::string end = out.newLabel();
        out.emit(first);
        out.code.duplicate().push(failure).send("==").jumpIfFalse(end).pop();
        out.emit(second);
        out.code.label(end);
    });
}

Expr Expr::orStop() const { return orElse(stop(failure)); }

Expr Expr::shortCircuit(bool decisive, const Expr& other) const {
    return jumpingCondition([decisive, left = use(*this), right = use(other)](Generator& out, bool value,
                                                                              const std::string& label) {
        const std::string skip = out.newLabel();
        out.emitBranch(left, decisive, value == decisive ? label : skip);
        out.emitBranch(right, value, label);
        out.code.label(skip);
    });
}

Expr Expr::operator!() const {
    return jumpingCondition([branch = branchOn(*this)](Generator& out, bool value, const std::string& label) {
        branch(out, !value, label);
    });
}

Expr Expr::operator-() const {
    const std::optional<Literal>& constant = node_->constant;
    if (constant && constant->kind() == Literal::Kind::SmallInteger) return -constant->number();
    return 0 - *this;
}

// ---- Variable

Expr Variable::declare(const Expr& initialValue) {
    const auto slot = newSlot(currentRoutine());
    statement([slot, value = use(initialValue)](Generator& out) {
        out.emit(value);
        if (slot->isBoxed()) out.code.makeBox();
        out.code.name(slot->name);
    });
    return reading(slot);
}

void Variable::assign(const Expr& newValue) {
    node()->slot->isAssigned = true;
    statement([slot = node()->slot, value = use(newValue)](Generator& out) {
        out.emit(value);
        out.code.popInto(out.placeOf(*slot));
    });
}

// ---- Statements

void answer(const Expr& value) {
    statement([node = use(value)](Generator& out) { out.emitReturn(node); });
}

void answerFromHome(const Expr& value) {
    Routine& home = currentMethod();
    if (!home.homeMarker) home.homeMarker = newSlot(home);
    statement([marker = home.homeMarker, node = use(value)](Generator& out) {
        out.emit(node);
        out.code.load(out.placeOf(*marker)).returnNonLocal().returnTop();
    });
}

void ifTrue(const Expr& condition, const Statements& then, const Statements& otherwise) {
    const auto scope = [](const Statements& statements) -> Emitter {
        return [sequence = recordScope(statements)](Generator& out) { out.emitScope(sequence); };
    };
    const Emitter ifSo = scope(then);
    const Emitter ifNot = otherwise ? scope(otherwise) : nullptr;
    statement([branch = branchOn(condition), ifSo, ifNot](Generator& out) {
        emitChoice(out, branch, ifSo, ifNot);
    });
}

void whileTrue(const Expr& condition, const Statements& body) { loop(condition, body); }
void forever(const Statements& body) { loop(std::nullopt, body); }

void forRange(const Expr& first, const Expr& last, const std::function<void(Expr)>& body, int step) {
    const Sequence statements = recordScope([&] {
        Variable index = first;
        const Expr limit = last.node()->constant ? last : Expr{Variable{last}};
        whileTrue(step > 0 ? index <= limit : index >= limit, [&] {
            body(index);
            index += step;
        });
        // A block keeps the index of the round in which it was made.
        index.node()->slot->isAssigned = false;
    });
    statement([statements](Generator& out) { out.emitScope(statements); });
}

void leaveLoop() {
    statement([](Generator& out) { out.emitLeaveLoop(); });
}

// ---- Expressions

Expr choose(const Expr& condition, const Expr& ifSo, const Expr& ifNot) {
    return expression([branch = branchOn(condition), so = use(ifSo), notSo = use(ifNot)](Generator& out) {
        emitChoice(out, branch, so->emit, notSo->emit);
    });
}

Expr block(const Body& body) {
    const auto routine = std::make_shared<Routine>(Routine{.outer = &currentRoutine()});
    recordRoutine(*routine, body);
    return expression([routine](Generator& out) { out.emitClosure(*routine); });
}

Expr sendSuper(std::string_view selector, const std::vector<Expr>& arguments) {
    return expression([name = std::string{selector}, receiver = currentMethod().receiver,
                       nodes = useAll(arguments)](Generator& out) {
        out.code.load(out.placeOf(*receiver));
        for (const NodePointer& node : nodes) out.emit(node);
        out.code.sendSuper(name, out.methodClass);
    });
}

Expr thisFrame() {
    return expression([](Generator& out) { out.code.pushFrameHandle(); });
}

Expr primitiveWith(uint32_t index, const std::vector<Expr>& operands) {
    return primitiveSend("primitive" + std::to_string(index), operands,
                         [&](Assembler& method) { method.primitive(index); });
}

Expr namedWith(std::string_view module, std::string_view function, const std::vector<Expr>& operands) {
    return primitiveSend(std::string{module}.append(".").append(function), operands,
                         [&](Assembler& method) { method.namedPrimitive(module, function); });
}

Expr newArrayOf(const std::vector<Expr>& elements) {
    return expression(
        [array = use(newObject("Array", elements.size())), nodes = useAll(elements)](Generator& out) {
            out.emit(array);
            for (size_t i = 0; i < nodes.size(); ++i) {
                out.emit(nodes[i]);
                out.code.popInto(Place::belowTop(1).field(static_cast<int>(i)));
            }
        });
}

Literal compileMethod(Image& image, const Literal& methodClass, const Body& body, uint32_t primitiveIndex) {
    Routine routine;
    routine.receiver = std::make_shared<Slot>(Slot{&routine, "self"});
    recordRoutine(routine, body);

    // A first pass finds the variables that blocks capture, and so those that need a box.
    Generator{image, methodClass, routine}.generateMethod();
    Generator generator{image, methodClass, routine};
    generator.code.primitive(primitiveIndex);
    return generator.generateMethod();
}

}  // namespace gorvel::builder
