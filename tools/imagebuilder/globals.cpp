// A Global is the contents of a Box that is a constant of the methods that use it.
#include "tools/imagebuilder/globals.h"

#include <algorithm>
#include <stdexcept>

#include "tools/imagebuilder/generator.h"

namespace gorvel::builder {

namespace {

NodePointer contentsOf(Object box) {
    const Emitter emit = [box](Generator& out) {
        out.code.push(box).load(Place::belowTop(0).field(0)).popInto(Place::belowTop(1));
    };
    return std::make_shared<Node>(Node{.emit = emit});
}

}  // namespace

Global::Global(Object box) : Expr(contentsOf(box)), box_(box) {}

Function::Function(Image& image, std::string_view name, const Body& body)
    : selector_(std::string{name}.append(std::max<size_t>(body.parameterCount(), 1) - 1, ':')) {
    if (image.defines("Object", selector_)) throw std::logic_error(selector_ + " is defined already");
    image.define("Object", selector_, body);
}

}  // namespace gorvel::builder
