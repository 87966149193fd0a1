// The frame of a primitive: its receiver and arguments, and the place for its answer.
//
//     void primitiveChecksum() {
//         const Call call{2};
//         const auto bytes = slice(call.receiver().bytes(), call[0].smallInteger(), call[1].smallInteger());
//         if (failed()) return;
//         call.answerInteger(checksum(bytes));
//     }
//
// Nothing is popped before the answer, so a primitive that fails leaves the stack as it found it, and
// receiver and arguments are always read from where the collector keeps them up to date.
#pragma once

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "gorvel/allocation.h"
#include "gorvel/value.h"

namespace gorvel {

class Call {
public:
    // For a primitive that takes any number of arguments.
    Call() : count_(vm->callArgCount()) {}
    // Fails unless the call has exactly that many arguments.
    explicit Call(int argumentCount) : Call() { require(count_ == argumentCount); }

    int argumentCount() const { return count_; }
    Value receiver() const { return Value{vm->itemAtDepth(count_)}; }
    // The first argument is call[0].
    Value operator[](int index) const {
        return require(index < count_) ? Value{vm->itemAtDepth(count_ - 1 - index)} : Value::nil();
    }

    // A primitive that succeeds answers exactly once. Answers do nothing once it has failed.
    void answer(Value value) const {
        if (!failed()) vm->dropItemsThenPush(count_ + 1, value.oop());
    }
    void answerReceiver() const {
        if (!failed()) vm->dropStackItems(count_);
    }
    void answerNil() const { answer(Value::nil()); }
    void answerBoolean(bool flag) const { answer(Value::fromBoolean(flag)); }
    void answerInteger(int64_t value) const { answer(newInteger(value)); }
    // Fails if there is none.
    void answerCount(std::optional<size_t> count) const {
        if (require(count.has_value())) answerInteger(static_cast<int64_t>(*count));
    }
    void answerFloat(double value) const { answer(newFloat(value)); }
    void answerString(std::string_view text) const { answer(newString(text)); }

private:
    int count_;
};

// Runs work that may want more memory than the program can get, and fails the primitive if it does. The work
// must leave the objects as they were when it throws.
template <class Work>
void failOnBadAlloc(Work&& work) {
    try {
        work();
    } catch (const std::bad_alloc&) {
        fail();
    }
}

// The same for work that makes a value, such as a copy of the image's data: when memory runs out, the
// primitive fails and the value is an empty one.
template <class Work>
std::invoke_result_t<Work&> valueOrFailOnBadAlloc(Work&& work) {
    std::invoke_result_t<Work&> value{};
    failOnBadAlloc([&] { value = work(); });
    return value;
}

// A copy of the bytes of a String or Symbol, such as a name that is handed on to the system. One too long for
// the memory there is fails the primitive and gives an empty copy.
inline std::string copyOfText(Value text) {
    return valueOrFailOnBadAlloc([&] { return std::string{text.text()}; });
}

}  // namespace gorvel
