#include "core/modules/bindings.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/host.h"
#include "core/interpreter/method_cache.h"
#include "core/memory/heap_walk.h"
#include "core/modules/binding_tables.h"
#include "core/modules/loader.h"
#include "core/primitives/protocol.h"

namespace gorvel::core {
namespace {

// The first literal of a method that names its primitive.
enum class NamedPrimitiveSpec { Module, Function, Session, Binding, Count };

// A binding is one of these, or the number of an entry of boundExternalFunctions, from 1.
constexpr int32_t NotBound = 0;
constexpr int32_t NotFound = -1;

constexpr int32_t MaxBoundFunctions = 4096;

struct Bindings {
    std::array<Primitive, MaxBoundFunctions> boundExternalFunctions{};
    int32_t boundCount = 0;
    std::array<Primitive, PrimitiveCount> numbered{};
    Primitive callout = nullptr;
} bindings;

// The loader also answers the addresses of variables, and 1 for a missing name.
Primitive asPrimitive(void* address) {
    return address != nullptr && host::ioIsExecutable(address) ? reinterpret_cast<Primitive>(address)
                                                               : nullptr;
}

Primitive findPrimitive(const ModuleFunction& target) {
    return asPrimitive(findFunctionInModule(target.function, target.module));
}

void callOrFail(Primitive function) {
    if (check(function != nullptr)) function();
}

// 0 for a method that has no literal of the right shape.
Oop namingLiteralOf(Oop method) {
    if (pointerSlotCount(method) <= static_cast<uint32_t>(MethodField::FirstLiteral)) return 0;
    const Oop literal = fieldOf(method, MethodField::FirstLiteral);
    return isArray(literal) && pointerSlotCount(literal) == static_cast<uint32_t>(NamedPrimitiveSpec::Count)
               ? literal
               : 0;
}

void unbind(Oop literal) {
    initField(literal, NamedPrimitiveSpec::Session, tagInteger(0));
    initField(literal, NamedPrimitiveSpec::Binding, tagInteger(NotBound));
}

void recordBinding(int32_t binding) {
    initField(namingLiteralOf(registers.newMethod), NamedPrimitiveSpec::Binding, tagInteger(binding));
}

// From now on this send goes straight to the method's code.
void failForGood() {
    setCachedPrimFunction(registers.messageSelector, registers.lookupClass, 0);
    failPrimitive();
}

Primitive findNamedPrimitive(const std::string& function, const std::string& module) {
    if (function.empty()) return nullptr;
    if (module.empty()) {
        const auto aliases = primitiveNameAliases();
        const auto alias = std::ranges::find(aliases, function, &PrimitiveAlias::obsoleteName);
        if (const Primitive found = alias != aliases.end() ? findPrimitive(alias->target) : nullptr)
            return found;
    }
    return asPrimitive(findExternalFunction(function, module));
}

// Starting a module may move objects, so the names are copied first and the literal is read again afterwards.
[[gnu::noinline]] void bindAndCall(Oop literal) {
    unbind(literal);
    const Oop moduleName = fieldOf(literal, NamedPrimitiveSpec::Module);
    const std::string module{moduleName == heap.nilObject ? "" : checkedTextOf(moduleName)};
    const std::string function{checkedTextOf(fieldOf(literal, NamedPrimitiveSpec::Function))};
    if (primitiveFailed()) return;

    const Primitive primitive = findNamedPrimitive(function, module);
    if (primitive == nullptr) {
        recordBinding(NotFound);
        return failForGood();
    }
    // With the table full the primitive still runs, and is looked up again next time.
    if (bindings.boundCount < MaxBoundFunctions) {
        bindings.boundExternalFunctions[bindings.boundCount++] = primitive;
        recordBinding(bindings.boundCount);
    }
    primitive();
}

}  // namespace

void callNamedPrimitive() {
    const Oop literal = namingLiteralOf(registers.newMethod);
    if (!check(literal != 0 && isSmallInteger(fieldOf(literal, NamedPrimitiveSpec::Binding)))) return;
    const int32_t binding = untagInteger(fieldOf(literal, NamedPrimitiveSpec::Binding));
    if (binding < 0) return failForGood();
    if (binding == NotBound || binding > MaxBoundFunctions) return bindAndCall(literal);
    const Primitive function = bindings.boundExternalFunctions[binding - 1];
    // Before the call, which may forget every binding.
    if (function != nullptr)
        cacheBoundPrimitive(registers.messageSelector, registers.lookupClass, registers.newMethod,
                            {literal, fieldOf(literal, NamedPrimitiveSpec::Binding), function});
    callOrFail(function);
}

Primitive boundFunctionOf(Oop method, const BoundPrimitive& bound) {
    const bool holdsIt = fieldOf(method, MethodField::FirstLiteral) == bound.literal &&
                         fieldOf(bound.literal, NamedPrimitiveSpec::Binding) == bound.binding;
    return holdsIt ? bound.function : nullptr;
}

void callNumberedBinding() {
    Primitive& function = bindings.numbered[registers.primitiveIndex];
    if (function == nullptr) {
        const auto rows = numberedPrimitiveBindings();
        const auto row = std::ranges::find(rows, registers.primitiveIndex, &NumberedBinding::primitiveIndex);
        if (row != rows.end()) function = findPrimitive(row->target);
    }
    callOrFail(function);
}

void ffiCalloutPrim() {
    if (bindings.callout == nullptr) bindings.callout = findPrimitive({"GorvelFFIPrims", "primitiveCallout"});
    callOrFail(bindings.callout);
}

void forgetBindingOf(Oop object) {
    if (!isInstanceOf(object, WellKnown::MethodClass) || !hasFields(object, MethodField::FirstLiteral))
        return;
    if (MethodHeaderWord{object}.primitiveIndex() != NamedPrimitiveIndex) return;
    if (const Oop literal = namingLiteralOf(object)) unbind(literal);
}

void forgetExternalBindings() {
    forEachObject([](Oop object) { forgetBindingOf(object); });
    flushMethodCache();
    flushIndexedAccessCache();
    bindings = {.callout = bindings.callout};
}

void forgetCallout() { bindings.callout = nullptr; }

}  // namespace gorvel::core
