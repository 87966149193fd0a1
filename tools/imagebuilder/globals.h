// Variables and functions that belong to a whole program, for one that is too large for `main` alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/imagebuilder/image.h"

namespace gorvel::builder {

// A variable that every method may use, and that a snapshot keeps. Copies name the same variable.
class Global : public Expr {
public:
    explicit Global(Image& image, const Literal& initialValue = nil)
        : Global(image.add(instanceOf("Box", {initialValue}))) {}
    Global(const Global&) = default;

    void operator=(const Global& other) const { Expr{box_}.setField(0, other); }
    template <std::convertible_to<Expr> T>
    void operator=(const T& newValue) const {
        Expr{box_}.setField(0, newValue);
    }
    void operator+=(const Expr& amount) const { *this = *this + amount; }

private:
    explicit Global(Object box);

    Object box_;
};

// A method that is called like a function. Every object understands it, and its first argument is the
// receiver.
class Function {
public:
    Function(Image& image, std::string_view name, const Body& body);

    template <class... Arguments>
    Expr operator()(const Expr& first = nil, const Arguments&... others) const {
        return first.send(selector_, others...);
    }

private:
    std::string selector_;
};

}  // namespace gorvel::builder
