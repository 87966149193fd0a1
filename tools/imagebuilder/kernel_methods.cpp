// The kernel's methods, but for those of processes. Where there is no better answer, a primitive that fails
// stops the program with a stack that shows where.
#include <numbers>

#include "tools/imagebuilder/kernel.h"

namespace gorvel::builder::kernel {

namespace {

// A primitive's number and the selector that calls it. One number may serve several selectors, as
// 60 does for at: and basicAt:.
struct PrimitiveMethod {
    uint32_t index;
    const char* selector;
};

// Gives the class one method per pair. The method tries its primitive first; the code after it
// runs when the primitive fails, and sends primitiveFailed, which defineErrors turns into a stop.
// Use this for primitives with no better fallback; the others are defined with a body and a
// primitive number.
void definePrimitives(Image& image, const char* className, std::initializer_list<PrimitiveMethod> methods) {
    for (const auto& [index, selector] : methods) {
        // The method must declare as many arguments as its selector takes: none for size, one for
        // +, two for at:put:. Their names do not matter, since the fallback loads nothing but
        // self.
        Assembler method{std::vector<std::string>(static_cast<size_t>(argumentCountOf(selector)))};
        image.define(className, selector,
                     method.primitive(index).load("self").send("primitiveFailed").returnTop());
    }
}

// clang-format off
void defineNumberPrimitives(Image& image) {
    // Numbers 7, 8 and 10 are absent from the Integer list, and 47 and 48 from the Float list,
    // because defineArithmetic gives those primitives fallbacks of their own.
    definePrimitives(image, "Number", {{18, "@"}});
    // In C++ source the four backslashes spell the two-character selector for the modulo.
    definePrimitives(image, "Integer", {
        {1, "+"}, {2, "-"}, {3, "<"}, {4, ">"}, {5, "<="}, {6, ">="}, {9, "*"}, {11, "\\\\"}, {12, "//"},
        {13, "quo:"}, {14, "bitAnd:"}, {15, "bitOr:"}, {16, "bitXor:"}, {17, "bitShift:"}, {40, "asFloat"}});
    definePrimitives(image, "Float", {
        {41, "+"}, {42, "-"}, {43, "<"}, {44, ">"}, {45, "<="}, {46, ">="}, {49, "*"}, {50, "/"},
        {51, "truncated"}, {52, "fractionPart"}, {53, "exponent"}, {54, "timesTwoPower:"}, {55, "sqrt"},
        {56, "sin"}, {57, "arcTan"}, {58, "ln"}, {59, "exp"}, {256, "asFloat"}});
    // Primitive 256 answers the receiver, as yourself shows below, so an Integer truncated and a
    // Float asFloat are the number itself.
    definePrimitives(image, "Integer", {{256, "truncated"}});
}

// Primitive 257 answers true and 258 false, whatever the receiver. That is why isNil and notNil
// swap their numbers between Object and UndefinedObject, and why not is 258 in True but 257 in
// False.
void defineObjectPrimitives(Image& image) {
    // The basic selectors repeat the numbers of at: and at:put:, so they still reach the plain
    // access in classes such as String that redefine the others. Both == and = compare identity
    // here; Integer, Float and String bring their own =.
    definePrimitives(image, "Object", {
        {60, "at:"}, {61, "at:put:"}, {62, "size"}, {60, "basicAt:"}, {61, "basicAt:put:"}, {79, "basicSize"},
        {73, "instVarAt:"}, {74, "instVarAt:put:"}, {75, "identityHash"}, {83, "perform:"},
        {83, "perform:with:"}, {83, "perform:with:with:"}, {84, "perform:withArguments:"},
        {100, "perform:withArguments:inSuperclass:"}, {105, "replaceFrom:to:with:startingAt:"}, {110, "=="},
        {110, "="}, {111, "class"}, {115, "changeClassToThatOf:"}, {118, "tryPrimitive:withArguments:"},
        {132, "pointsTo:"}, {139, "nextObject"}, {143, "shortAt:"}, {144, "shortAt:put:"}, {145, "atAllPut:"},
        {148, "copy"}, {256, "yourself"}, {258, "isNil"}, {257, "notNil"}});
    definePrimitives(image, "UndefinedObject", {{257, "isNil"}, {258, "notNil"}});
    definePrimitives(image, "True", {{258, "not"}});
    definePrimitives(image, "False", {{257, "not"}});
    definePrimitives(image, "Behavior", {
        {70, "new"}, {71, "new:"}, {70, "basicNew"}, {71, "basicNew:"}, {89, "flushCache"}, {264, "superclass"}});
    definePrimitives(image, "Array", {{72, "forwardElementsTo:"}, {128, "exchangeElementsWith:"}});
    definePrimitives(image, "String", {{63, "at:"}, {64, "at:put:"}});
    definePrimitives(image, "IntegerArray", {{165, "at:"}, {166, "at:put:"}});
    definePrimitives(image, "Character", {{264, "value"}});
    // From 264 on, a primitive answers the field at its number less 264, counted from 0: x is
    // field 0 and y is field 1. These numbers must follow the field order of the class.
    definePrimitives(image, "Point", {{264, "x"}, {265, "y"}});
    definePrimitives(image, "Association", {{264, "key"}, {265, "value"}});
    definePrimitives(image, "Message", {{264, "selector"}, {265, "arguments"}, {266, "lookupClass"}});
    definePrimitives(image, "Stream", {{67, "atEnd"}});
    definePrimitives(image, "Form", {
        {264, "bits"}, {265, "width"}, {266, "height"}, {267, "depth"}, {101, "beCursor"},
        {101, "beCursorWithMask:"}, {102, "beDisplay"}});
}

void defineControlPrimitives(Image& image) {
    // The five value selectors share a primitive and differ in argument count, from none to four.
    // A call with more arguments has to go through valueWithArguments:.
    definePrimitives(image, "Closure", {
        {81, "value"}, {81, "value:"}, {81, "value:value:"}, {81, "value:value:value:"},
        {81, "value:value:value:value:"}, {82, "valueWithArguments:"}});
    definePrimitives(image, "CompiledMethod", {{116, "flushCache"}, {195, "stackDepthAt:"}});
    definePrimitives(image, "Symbol", {{119, "flushCache"}});
    definePrimitives(image, "StackChunk", {{76, "stackPointer:"}});
    // Number 266 reads field 2, the one that Semaphore adds to the two of LinkedList.
    definePrimitives(image, "Semaphore", {{85, "signal"}, {86, "wait"}, {266, "excessSignals"}});
    definePrimitives(image, "Process", {{87, "resume"}, {88, "suspend"}});
}

// The machine's own services, which ignore their receiver.
void defineSystemPrimitives(Image& image) {
    // They sit in Object so that any receiver will do. The idle process, for instance, sends
    // relinquishFor: to nil.
    definePrimitives(image, "Object", {
        {90, "mousePoint"}, {93, "inputSemaphore:"}, {94, "nextEventInto:"}, {97, "snapshot"},
        {106, "screenSize"}, {107, "mouseButtons"}, {108, "nextKey"}, {112, "bytesLeft"}, {113, "quit"},
        {114, "exitToDebugger"}, {121, "imageName"}, {121, "imageName:"}, {124, "lowSpaceSemaphore:"},
        {125, "lowSpaceThreshold:"}, {126, "deferDisplayUpdates:"}, {127, "showLeft:right:top:bottom:"},
        {130, "collectAll"}, {131, "collectYoung"}, {134, "interruptSemaphore:"},
        {135, "millisecondClock"}, {136, "signal:atMilliseconds:"}, {137, "secondsClock"}, {138, "someObject"},
        {141, "clipboardText"}, {141, "clipboardText:"}, {142, "vmPath"}, {149, "attribute:"},
        {230, "relinquishFor:"}, {231, "forceDisplayUpdate"}, {254, "vmParameters"}, {254, "vmParameterAt:"},
        {254, "vmParameterAt:put:"}, {571, "unloadModule:"}});
}
// clang-format on

void defineErrors(Image& image) {
    // The stack printer shows the temporaries of the top frame.
    const auto showAndStop = [](Expr self, Expr reason) {
        // Nothing reads this variable, but without it the reason would be missing from the printed
        // frame.
        const Variable shown = reason;
        self.send("exitToDebugger");
    };
    // These selectors take one argument, which becomes the reason; the two in the next loop take
    // none. But for error: and primitiveFailed, they are also entries of the well-known objects.
    for (const char* selector : {"error:", "doesNotUnderstand:", "cannotInterpret:", "cannotReturn:"})
        image.define("Object", selector, showAndStop);
    for (const char* selector : {"primitiveFailed", "mustBeBoolean"})
        image.define("Object", selector, [](Expr self) { self.send("exitToDebugger"); });
}

// Where a number follows the body, the primitive of that number is tried first and the body is its
// fallback. An Integer compared with something that primitive 7 cannot handle is thus equal only
// if it is the same object.
void defineArithmetic(Image& image) {
    const auto equal = [](Expr self, Expr other) { return self.is(other); };
    // This asks = and not identity, so a class that redefines =, as String does, gets a matching
    // ~= from Object.
    const auto unequal = [](Expr self, Expr other) { return !(self == other); };
    image.define("Object", "~=", unequal);
    image.define("Integer", "=", equal, 7);
    image.define("Integer", "~=", unequal, 8);
    image.define("Float", "=", equal, 47);
    image.define("Float", "~=", unequal, 48);

    // If primitive 10 fails for 7 / 2, the body makes 7 a Float and divides again. That division
    // finds the Float method, so it cannot come back here, and the answer is 3.5.
    const auto floatQuotient = [](Expr self, Expr divisor) { return self.send("asFloat") / divisor; };
    image.define("Integer", "/", floatQuotient, 10);
    image.define("Number", "abs", [](Expr self) { return choose(self < 0, -self, self); });
    // When the two are equal, both min: and max: answer the argument.
    image.define("Number", "min:", [](Expr self, Expr other) { return choose(self < other, self, other); });
    image.define("Number", "max:", [](Expr self, Expr other) { return choose(self > other, self, other); });
    // Rests on cos x = sin(x + pi/2): for 0 it takes the sine of pi/2, which is 1.
    image.define("Float", "cos", [](Expr self) { return (self + std::numbers::pi / 2).send("sin"); });
}

// These methods rely on size, at:, at:put: and new: alone, so they serve any class with indexed
// elements. Indexes start at 1.
void defineCollections(Image& image) {
    image.define("Object", "do:", [](Expr self, Expr action) {
        forRange(1, self.size(), [&](Expr index) { action(self.at(index)); });
    });
    image.define("Object", "copyFrom:to:", [](Expr self, Expr first, Expr last) {
        // Copying from 2 to 4 makes a part of 3 elements and fills 1 to 3 from the receiver's 2
        // onwards. With last = first - 1 the part has size 0, and the test below skips the
        // replacement.
        const Variable part = self.send("class").send("new:", last - first + 1);
        ifTrue(last >= first,
               [&] { part.send("replaceFrom:to:with:startingAt:", 1, part.size(), self, first); });
        answer(part);
    });
    image.define("Object", ",", [](Expr self, Expr other) {
        const Variable both = self.send("class").send("new:", self.size() + other.size());
        forRange(1, self.size(), [&](Expr index) { both.atPut(index, self.at(index)); });
        // The second half starts after the first: with sizes 3 and 2, the argument's elements go
        // to 4 and 5. The result has the receiver's class, which must be able to hold them.
        forRange(1, other.size(), [&](Expr index) { both.atPut(self.size() + index, other.at(index)); });
        answer(both);
    });
    image.define("String", "=", [](Expr self, Expr other) {
        // The classes must be identical, so a Symbol and a String with the same characters differ.
        // Equal sizes keep the loop below within the argument's bounds.
        ifTrue(!self.send("class").is(other.send("class")) || self.size() != other.size(),
               [] { answer(false); });
        forRange(1, self.size(),
                 [&](Expr index) { ifTrue(!self.at(index).is(other.at(index)), [] { answer(false); }); });
        answer(true);
    });

    // For these two a failing primitive is no error: nil tells the caller that there is no such
    // object.
    const auto none = [] { return nil; };
    image.define("Behavior", "someInstance", none, 77);
    image.define("Object", "nextInstance", none, 78);
}

void defineStreams(Image& image) {
    // These match the first two fields of Stream. The position counts the elements already passed,
    // so both methods raise it before the access: from 0, the first access is at index 1.
    enum { Collection, Position };
    const auto next = [](Expr self) {
        ifTrue(self.send("atEnd"), [] { answer(nil); });
        self.setField(Position, self.field(Position) + 1);
        answer(self.field(Collection).at(self.field(Position)));
    };
    const auto nextPut = [](Expr self, Expr element) {
        self.setField(Position, self.field(Position) + 1);
        answer(self.field(Collection).atPut(self.field(Position), element));
    };
    image.define("Stream", "next", next, 65);
    image.define("Stream", "nextPut:", nextPut, 66);
}

void defineUnwinding(Image& image) {
    constexpr int PositionField = 1;
    constexpr uint32_t UnwindPrimitive = 196;
    // The mark goes on before the receiver runs and comes off before cleanUp, so that leaving
    // cleanUp early does not find this frame still protected. A position of 40 becomes 41 and then
    // 40 again. The result is kept in a variable because cleanUp's own value is dropped.
    image.define("Closure", "ensure:", [](Expr self, Expr cleanUp) {
        // An odd position marks the frame as protected.
        const Variable frame = thisFrame();
        frame.setField(PositionField, frame.field(PositionField) + 1);
        const Variable result = self();
        frame.setField(PositionField, frame.field(PositionField) - 1);
        cleanUp();
        answer(result);
    });
    // The machine knows this selector from the well-known object 48. The cleanup runs first, then
    // the primitive takes the value on to the marker. The last line is reached if the primitive
    // fails, and stops the program.
    image.define("Closure", "unwind:to:answering:", [](Expr, Expr cleanUp, Expr marker, Expr value) {
        cleanUp();
        primitive(UnwindPrimitive, marker, value);
        answer(marker.send("cannotReturn:", value));
    });
}

}  // namespace

// Sends are looked up when a method runs, so methods may use others that are defined later, as the
// primitives' fallbacks use primitiveFailed. The classes must exist already.
void defineMethods(Image& image) {
    defineNumberPrimitives(image);
    defineObjectPrimitives(image);
    defineControlPrimitives(image);
    defineSystemPrimitives(image);
    defineErrors(image);
    defineArithmetic(image);
    defineCollections(image);
    defineStreams(image);
    defineUnwinding(image);
}

}  // namespace gorvel::builder::kernel
