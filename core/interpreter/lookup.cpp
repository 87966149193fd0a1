#include "core/interpreter/lookup.h"

#include <algorithm>

#include "core/interpreter/compiler_hooks.h"
#include "core/interpreter/fatal_error.h"
#include "core/interpreter/method_cache.h"
#include "core/interpreter/registers.h"
#include "core/memory/allocation.h"
#include "core/memory/remembered_set.h"

namespace gorvel::core {
namespace {

// 0 when the dictionary does not have the selector.
Oop findInDictionary(Oop dictionary, Oop selector) {
    const auto keys = wordsOf(dictionary).subspan(static_cast<size_t>(MethodDictionaryField::FirstSelector));
    const uint32_t hash = isSmallInteger(selector) ? untagInteger(selector) : identityHashOf(selector);
    size_t index = hash & (keys.size() - 1);
    for (size_t left = keys.size(); left > 0 && keys[index] != heap.nilObject; --left) {
        if (keys[index] == selector)
            return fieldOf(fieldOf(dictionary, MethodDictionaryField::Methods), index);
        if (++index == keys.size()) index = 0;
    }
    return 0;
}

// Replaces the arguments on the stack by a Message, which becomes the one argument of `newSelector`.
void buildMessageForSend(Oop startClass, WellKnown newSelector) {
    const uint32_t count = registers.argumentCount;
    const Rooted lookupClass{startClass};
    const Rooted arguments{newInstance(wellKnown(WellKnown::ArrayClass), count)};
    const Rooted message{newInstance(wellKnown(WellKnown::MessageClass), 0)};

    // The second allocation may have tenured the array, and the copy bypasses the barrier.
    rememberIfOld(arguments.get());
    if (!runCompilerHook(CompilerHook::FillMessage, message.get(), arguments.get())) {
        dropItems(count);
        std::copy_n(&stackItem(0) + 1, count, fieldsOf(arguments.get()));
        pushItem(message.get());
    }

    storeField(message.get(), MessageField::Selector, registers.messageSelector);
    storeField(message.get(), MessageField::Arguments, arguments.get());
    if (hasFields(message.get(), MessageField::Count))
        storeField(message.get(), MessageField::LookupClass, lookupClass.get());
    registers.argumentCount = 1;
    registers.messageSelector = wellKnown(newSelector);
}

// Walks up from `aClass` until one has the method or has no dictionary. Answers that class, or nil.
Oop searchClassChain(Oop aClass, Oop& method) {
    for (; aClass != heap.nilObject; aClass = fieldOf(aClass, ClassField::Superclass)) {
        const Oop dictionary = fieldOf(aClass, ClassField::MethodDictionary);
        if (dictionary == heap.nilObject) break;
        method = findInDictionary(dictionary, registers.messageSelector);
        if (method != 0) break;
    }
    return aClass;
}

// Answers the number of messages built on the way.
uint32_t findMethodInClassChain(Oop startClass) {
    for (uint32_t messagesBuilt = 0;; ++messagesBuilt) {
        Oop method = 0;
        const Oop lastClass = searchClassChain(startClass, method);
        if (method != 0) {
            registers.newMethod = method;
            registers.primitiveIndex = MethodHeaderWord{method}.primitiveIndex();
            registers.methodClass = lastClass;
            return messagesBuilt;
        }

        const bool notUnderstood = lastClass == heap.nilObject;
        if (notUnderstood && registers.messageSelector == wellKnown(WellKnown::NotUnderstoodSelector))
            fatalError("Recursive not understood error encountered");
        const Rooted nextStart{notUnderstood ? startClass : fieldOf(lastClass, ClassField::Superclass)};
        buildMessageForSend(startClass, notUnderstood ? WellKnown::NotUnderstoodSelector
                                                      : WellKnown::CannotInterpretSelector);
        startClass = nextStart.get();
    }
}

}  // namespace

uint32_t probeMethodCache(Oop lookupClass) {
    registers.lookupClass = lookupClass;
    if (const MethodCacheEntry* entry = findInMethodCache(registers.messageSelector, lookupClass)) {
        registers.newMethod = entry->method;
        registers.primitiveIndex = entry->primitiveIndex;
        return 0;
    }
    const uint32_t messagesBuilt = findMethodInClassChain(lookupClass);
    methodCacheInsert();
    return messagesBuilt;
}

}  // namespace gorvel::core
