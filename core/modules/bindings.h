// Binding primitives to the functions of modules, by name and by number.
#pragma once

#include "core/interpreter/method_cache.h"
#include "gorvel/oop.h"

namespace gorvel::core {

// Calls the function that the first literal of the new method names.
void callNamedPrimitive();
// The function that a cached binding leads to, if the method's literal still holds it; else null.
Primitive boundFunctionOf(Oop method, const BoundPrimitive& bound);
// Calls the function that the current primitive index is bound to.
void callNumberedBinding();
void ffiCalloutPrim();

// Makes a method look its named primitive up again. Ignores every other object.
void forgetBindingOf(Oop object);
void forgetExternalBindings();
// The foreign-call function outlasts that, but not the unloading of a module.
void forgetCallout();

}  // namespace gorvel::core
