// Writing methods as C++ expressions and statements.
//
// The body of a method is a lambda that runs once, while the image is built, and records what the method is
// to do. An Expr is a recipe, not a value: it is evaluated where it is used. One that is never used is a
// statement. To keep a value, put it in a Variable.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/imagebuilder/literal.h"

namespace gorvel::builder {

struct Node;

class Expr {
public:
    template <std::convertible_to<Literal> T>
    Expr(const T& constant) : node_(constantNode(constant)) {}
    explicit Expr(std::shared_ptr<Node> node) : node_(std::move(node)) {}
    Expr(const Expr&) = default;
    // Only a Variable can be assigned to.
    Expr& operator=(const Expr&) = delete;

    template <class... Arguments>
    Expr send(std::string_view selector, const Arguments&... arguments) const {
        return sendWith(selector, {Expr(arguments)...});
    }
    Expr sendWith(std::string_view selector, const std::vector<Expr>& arguments) const;

    // Indexed elements count from 1.
    Expr at(const Expr& index) const { return send("at:", index); }
    Expr atPut(const Expr& index, const Expr& element) const { return send("at:put:", index, element); }
    Expr size() const { return send("size"); }
    // Fields count from 0, and are not checked.
    Expr field(int index) const;
    void setField(int index, const Expr& newValue) const;

    Expr is(const Expr& other) const { return send("==", other); }
    Expr isNil() const { return is(nil); }
    // The quotient, rounded down. `/` answers a Float unless the division is exact.
    Expr div(const Expr& divisor) const { return send("//", divisor); }

    // Evaluates a closure.
    template <class... Arguments>
    Expr operator()(const Arguments&... arguments) const {
        return evaluate({Expr(arguments)...});
    }

    // For the answer of `primitive` or `named`: what happens when that is `failure`.
    Expr orElse(const Expr& alternative) const;
    Expr orStop() const;

    friend Expr operator+(const Expr& a, const Expr& b) { return a.send("+", b); }
    friend Expr operator-(const Expr& a, const Expr& b) { return a.send("-", b); }
    friend Expr operator*(const Expr& a, const Expr& b) { return a.send("*", b); }
    friend Expr operator/(const Expr& a, const Expr& b) { return a.send("/", b); }
    friend Expr operator%(const Expr& a, const Expr& b) { return a.send("\\\\", b); }
    friend Expr operator&(const Expr& a, const Expr& b) { return a.send("bitAnd:", b); }
    friend Expr operator|(const Expr& a, const Expr& b) { return a.send("bitOr:", b); }
    friend Expr operator^(const Expr& a, const Expr& b) { return a.send("bitXor:", b); }
    friend Expr operator<<(const Expr& a, const Expr& b) { return a.send("bitShift:", b); }
    friend Expr operator>>(const Expr& a, const Expr& b) { return a << -b; }
    friend Expr operator<(const Expr& a, const Expr& b) { return a.send("<", b); }
    friend Expr operator>(const Expr& a, const Expr& b) { return a.send(">", b); }
    friend Expr operator<=(const Expr& a, const Expr& b) { return a.send("<=", b); }
    friend Expr operator>=(const Expr& a, const Expr& b) { return a.send(">=", b); }
    friend Expr operator==(const Expr& a, const Expr& b) { return a.send("=", b); }
    friend Expr operator!=(const Expr& a, const Expr& b) { return a.send("~=", b); }
    // These two evaluate their right side only if it matters.
    friend Expr operator&&(const Expr& a, const Expr& b) { return a.shortCircuit(false, b); }
    friend Expr operator||(const Expr& a, const Expr& b) { return a.shortCircuit(true, b); }
    Expr operator!() const;
    Expr operator-() const;

    const std::shared_ptr<Node>& node() const { return node_; }

private:
    static std::shared_ptr<Node> constantNode(const Literal& constant);
    Expr evaluate(const std::vector<Expr>& arguments) const;
    Expr shortCircuit(bool decisive, const Expr& other) const;

    std::shared_ptr<Node> node_;
};

// A temporary, from here to the end of the enclosing lambda. Blocks may read it and assign to it.
class Variable : public Expr {
public:
    Variable() : Variable(nil) {}
    template <std::convertible_to<Expr> T>
    Variable(const T& initialValue) : Expr(declare(initialValue)) {}
    Variable(const Variable& other) : Expr(declare(other)) {}

    void operator=(const Variable& other) { assign(other); }
    template <std::convertible_to<Expr> T>
    void operator=(const T& newValue) {
        assign(newValue);
    }
    void operator+=(const Expr& amount) { assign(*this + amount); }
    void operator-=(const Expr& amount) { assign(*this - amount); }
    void operator*=(const Expr& factor) { assign(*this * factor); }

private:
    static Expr declare(const Expr& initialValue);
    void assign(const Expr& newValue);
};

// ---- Statements

using Statements = std::function<void()>;

// Returns from the method, or from the block.
void answer(const Expr& value);
// In a block: returns from the method that made it.
void answerFromHome(const Expr& value);

void ifTrue(const Expr& condition, const Statements& then, const Statements& otherwise = {});
void whileTrue(const Expr& condition, const Statements& body);
void forever(const Statements& body);
// Both bounds are included, and evaluated once.
void forRange(const Expr& first, const Expr& last, const std::function<void(Expr)>& body, int step = 1);
void leaveLoop();

// A lambda that takes any number of Exprs. If it returns something, that is its answer.
class Body {
public:
    template <class Function>
    requires requires { &Function::operator(); }
    Body(Function function) : Body(std::function{std::move(function)}, 0) {}

    size_t parameterCount() const { return parameterCount_; }
    void record(std::span<const Expr> parameters) const { record_(parameters); }

private:
    template <class Result, class... Parameters>
    Body(std::function<Result(Parameters...)> function, int)
        : parameterCount_(sizeof...(Parameters)), record_([function](std::span<const Expr> parameters) {
              apply(function, parameters, std::index_sequence_for<Parameters...>{});
          }) {}

    template <class Function, size_t... Index>
    static void apply(const Function& function, [[maybe_unused]] std::span<const Expr> parameters,
                      std::index_sequence<Index...>) {
        if constexpr (std::is_void_v<typename Function::result_type>)
            function(parameters[Index]...);
        else
            answer(function(parameters[Index]...));
    }

    size_t parameterCount_;
    std::function<void(std::span<const Expr>)> record_;
};

// ---- Expressions

Expr choose(const Expr& condition, const Expr& ifSo, const Expr& ifNot);
// A closure. Its lambda takes the block's arguments; unless it says otherwise, it answers nil.
Expr block(const Body& body);
Expr sendSuper(std::string_view selector, const std::vector<Expr>& arguments = {});
// The FrameHandle of the running method or block.
Expr thisFrame();

// The operands are the receiver and the arguments. A primitive that fails answers `failure`.
Expr primitiveWith(uint32_t index, const std::vector<Expr>& operands);
Expr namedWith(std::string_view module, std::string_view function, const std::vector<Expr>& operands);

template <class... Arguments>
Expr primitive(uint32_t index, const Expr& receiver = nil, const Arguments&... arguments) {
    return primitiveWith(index, {receiver, Expr(arguments)...});
}

template <class... Arguments>
Expr named(std::string_view module, std::string_view function, const Expr& receiver = nil,
           const Arguments&... arguments) {
    return namedWith(module, function, {receiver, Expr(arguments)...});
}

// ---- Short forms of the kernel's messages

inline Expr newObject(std::string_view className) { return Expr{global(className)}.send("new"); }
inline Expr newObject(std::string_view className, const Expr& size) {
    return Expr{global(className)}.send("new:", size);
}
// A new Array of values that are computed as the program runs.
Expr newArrayOf(const std::vector<Expr>& elements);
inline Expr newSemaphore() { return newObject("Semaphore"); }
inline Expr milliseconds() { return Expr{nil}.send("millisecondClock"); }
inline void delay(const Expr& duration) { duration.send("millisecondsDelay"); }
// Answers false in the running image, and true when the saved one resumes.
inline Expr snapshot() { return Expr{nil}.send("snapshot"); }
inline void quit() { Expr{nil}.send("quit"); }
// Ends the program with status -1, and a stack that shows the reason.
inline Expr stop(const Expr& reason) { return Expr{nil}.send("error:", reason); }

}  // namespace gorvel::builder
