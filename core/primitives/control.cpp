// Primitives that send, evaluate and return under the image's control, and that flush the caches.
#include <algorithm>

#include "core/interpreter/activation.h"
#include "core/interpreter/compiler_hooks.h"
#include "core/interpreter/frames.h"
#include "core/interpreter/lookup.h"
#include "core/interpreter/method_cache.h"
#include "core/interpreter/stack_depth.h"
#include "core/memory/classes.h"
#include "core/primitives/dispatch.h"
#include "core/primitives/protocol.h"

namespace gorvel::core {
namespace {

// Primitives that run primitives nest on the machine's stack, and an Array that holds itself would nest for
// ever.
class Nesting {
public:
    Nesting() { ++depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
    ~Nesting() { --depth_; }

    static bool hasRoom() { return depth_ < MaxDepth; }

private:
    static constexpr int MaxDepth = 16;
    static inline int depth_ = 0;
};

// The caller has made room.
void pushElementsAsArguments(Oop array) {
    registers.argumentCount = pointerSlotCount(array);
    for (const Oop element : wordsOf(array)) pushItem(element);
}

// Replaces the top `count` arguments by the elements of `array`.
void spreadArguments(uint32_t count, const Rooted& array) {
    ensureStackRoom(pointerSlotCount(array.get()));
    dropItems(count);
    pushElementsAsArguments(array.get());
}

void restoreArguments(std::initializer_list<Oop> arguments) {
    dropItems(registers.argumentCount);
    for (const Oop oop : arguments) pushItem(oop);
    registers.argumentCount = static_cast<uint32_t>(arguments.size());
}

// ---- Perform

// Looks `selector` up for the arguments on the stack. If the method takes another number of them, this fails
// the primitive and leaves the stack and the send registers as they were.
bool findPerformedMethod(Oop selector, Oop lookupClass) {
    const Rooted performSelector{registers.messageSelector};
    const Rooted performMethod{registers.newMethod};
    const uint32_t performIndex = registers.primitiveIndex;

    registers.messageSelector = selector;
    uint32_t messagesBuilt = probeMethodCache(lookupClass);
    if (check(MethodHeaderWord{registers.newMethod}.argumentCount() == registers.argumentCount)) return true;

    for (; messagesBuilt > 0; --messagesBuilt)
        pushElementsAsArguments(fieldOf(popItem(), MessageField::Arguments));
    registers.messageSelector = performSelector.get();
    registers.newMethod = performMethod.get();
    registers.primitiveIndex = performIndex;
    return false;
}

void executePerformedMethod() {
    const Nesting nesting;
    executeNewMethod();
    registers.successFlag = true;
}

// The arguments move down over the selector, and back up if they do not suit the method.
bool preparePerform() {
    const Rooted selector{argument(0)};
    const uint32_t count = --registers.argumentCount;
    std::copy_n(&stackItem(count) + 1, count, &stackItem(count));
    dropItems(1);
    if (findPerformedMethod(selector.get(), classOfObject(receiver()))) return true;

    pushItem(selector.get());
    std::rotate(&stackItem(count), &stackItem(0), &stackItem(0) + 1);
    ++registers.argumentCount;
    return false;
}

void primitivePerform() {
    if (check(registers.argumentCount > 0 && Nesting::hasRoom()) && preparePerform())
        executePerformedMethod();
}

// The arguments are a selector, an Array, and perhaps the class.
bool preparePerformWithArray(Oop startClass) {
    if (!check(isArray(argument(1)) && Nesting::hasRoom())) return false;
    const bool hasClassArgument = registers.argumentCount == 3;
    const Rooted selector{argument(0)};
    const Rooted array{argument(1)};
    const Rooted lookupClass{startClass};
    spreadArguments(registers.argumentCount, array);
    if (findPerformedMethod(selector.get(), lookupClass.get())) return true;

    if (hasClassArgument)
        restoreArguments({selector.get(), array.get(), lookupClass.get()});
    else
        restoreArguments({selector.get(), array.get()});
    return false;
}

void primitivePerformWithArguments() {
    if (preparePerformWithArray(classOfObject(receiver()))) executePerformedMethod();
}

void primitivePerformInSuperclass() {
    const Oop lookupClass = argument(2);
    if (check(lookupClass != heap.nilObject && inheritsFromClass(classOfObject(receiver()), lookupClass)) &&
        preparePerformWithArray(lookupClass))
        executePerformedMethod();
}

void primitiveRunPrimitive() {
    const auto index = static_cast<uint32_t>(smallValueOf(argument(0)));
    if (!check(!primitiveFailed() && index < PrimitiveCount && isArray(argument(1)) && Nesting::hasRoom()))
        return;
    const Nesting nesting;
    const Rooted array{argument(1)};
    const uint32_t ownIndex = registers.primitiveIndex;
    spreadArguments(registers.argumentCount, array);

    registers.primitiveIndex = index;
    // No lookup led to that primitive, so it must teach the caches nothing.
    registers.lookupClass = heap.nilObject;
    registers.successFlag = dispatchPrimitive();
    if (!primitiveFailed()) return;
    restoreArguments({tagInteger(static_cast<int32_t>(index)), array.get()});
    registers.primitiveIndex = ownIndex;
}

// ---- Closures

bool isClosureTaking(Oop oop, uint32_t argumentCount) {
    if (!isInstanceOf(oop, WellKnown::ClosureClass)) return false;
    const Oop method = fieldOf(oop, ClosureField::Method);
    return isMethodShaped(method) && MethodHeaderWord{method}.argumentCount() == argumentCount;
}

void activateClosure() {
    registers.newMethod = fieldOf(receiver(), ClosureField::Method);
    activateNewMethod();
}

void primitiveValue() {
    if (check(isClosureTaking(receiver(), registers.argumentCount))) activateClosure();
}

void primitiveValueWithArguments() {
    if (!check(isArray(argument(0)) && isClosureTaking(receiver(), pointerSlotCount(argument(0))))) return;
    spreadArguments(1, Rooted{argument(0)});
    activateClosure();
}

// ---- Frames

void primitiveStackDepth() {
    const int32_t pc = smallValueOf(argument(0));
    if (check(isMethodShaped(receiver())))
        answerInteger(valueOrFail(stackDepthAtPc(bytesOf(bytecodesOf(receiver())), pc)));
}

void primitiveUnwindToFrame() { registers.successFlag = unwindToFrame(); }

// ---- Caches

void primitiveFlushCache() {
    flushMethodCache();
    flushIndexedAccessCache();
    runCompilerHook(CompilerHook::AfterCacheFlush);
    answerReceiver();
}

// The indexed-access cache remembers lookups of at: and at:put:, so it goes whenever a lookup may be stale.
void primitiveFlushCacheForMethod() {
    flushMethodCacheForMethod(receiver());
    flushIndexedAccessCache();
    runCompilerHook(CompilerHook::AfterCacheFlush, receiver());
    answerReceiver();
}

void primitiveFlushCacheForSelector() {
    flushMethodCacheForSelector(receiver());
    flushIndexedAccessCache();
    answerReceiver();
}

}  // namespace

std::span<const PrimitiveRow> controlPrimitives() {
    static constexpr PrimitiveRow rows[] = {
        {81, AnyArgumentCount, primitiveValue},
        {82, 1, primitiveValueWithArguments},
        {83, AnyArgumentCount, primitivePerform},
        {84, 2, primitivePerformWithArguments},
        {89, AnyArgumentCount, primitiveFlushCache},
        {100, 3, primitivePerformInSuperclass},
        {116, 0, primitiveFlushCacheForMethod},
        {118, 2, primitiveRunPrimitive},
        {119, 0, primitiveFlushCacheForSelector},
        {195, 1, primitiveStackDepth},
        {196, 1, primitiveUnwindToFrame},
    };
    return rows;
}

}  // namespace gorvel::core
