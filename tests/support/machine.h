// The real core with an image loaded, at rest, so that C++ can call its primitives. It needs no GoogleTest.
//
// Every call checks the primitive protocol, and throws std::logic_error if the primitive broke it: the stack
// must be balanced after success and untouched after failure, and the GC-safe stack as it was.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tests/support/handle.h"
#include "tools/imagebuilder/shape.h"

namespace gorvel::builder {
class Image;
}

namespace gorvel::test {

using builder::Layout;
using builder::Shape;

enum class Collection { WhenDue, AtEveryAllocation };

struct TestSemaphore {
    Handle semaphore;
    int32_t index;  // among the external objects
};

// There is one core, so there can be one Machine at a time. Its end unloads every module.
class Machine {
public:
    // `module` is the one that `call` and `exported` turn to. The image is the kernel, unless one is given.
    explicit Machine(std::string_view module = {}, Collection collection = Collection::WhenDue,
                     const builder::Image* image = nullptr);
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;
    ~Machine();

    // ---- Objects

    static Handle make(const Literal& literal);
    // The shape counts inherited fields too.
    static Handle defineClass(std::string_view name, Shape shape, std::string_view superclass = "Object");
    static void collectGarbage();

    // ---- Primitives. A function that cannot be found is an exception, not a failure.

    template <class... Arguments>
    Handle call(std::string_view function, const Literal& receiver = nil,
                const Arguments&... arguments) const {
        return callIn(module_, function, receiver, arguments...);
    }
    template <class... Arguments>
    static Handle callIn(std::string_view module, std::string_view function, const Literal& receiver = nil,
                         const Arguments&... arguments) {
        const Literal operands[] = {receiver, arguments...};
        return callInWith(module, function, operands);
    }
    // Not for the primitives that start an activation or switch processes: those take a program.
    template <class... Arguments>
    static Handle callNumbered(uint32_t index, const Literal& receiver = nil, const Arguments&... arguments) {
        const Literal operands[] = {receiver, arguments...};
        return callNumberedWith(index, operands);
    }

    // The same for tables of cases. The operands are the receiver and the arguments.
    Handle callWith(std::string_view function, const Literals& operands) const {
        return callInWith(module_, function, operands);
    }
    static Handle callInWith(std::string_view module, std::string_view function,
                             std::span<const Literal> operands);
    static Handle callNumberedWith(uint32_t index, std::span<const Literal> operands);

    // ---- Modules

    // Both answer whether the module agreed.
    static bool loadModule(std::string_view module);
    static bool unloadModule(std::string_view module);

    template <class Export>
    Export* exported(std::string_view name) const {
        return exportedBy<Export>(module_, name);
    }
    template <class Export>
    static Export* exportedBy(std::string_view module, std::string_view name) {
        return reinterpret_cast<Export*>(findExport(module, name));
    }
    // Whether an exported function has failed the primitive since this was last asked.
    static bool takeFailure();

    // ---- External semaphores

    static TestSemaphore newSemaphore();
    // Takes one signal, as soon as there is one. Answers false if none came in time.
    static bool waitForSignal(const TestSemaphore& semaphore, int milliseconds = 60000);
    // Takes the signals that have been queued so far, and answers their number.
    static int takeSignals(const TestSemaphore& semaphore);

private:
    static void* findExport(std::string_view module, std::string_view name);

    std::string module_;
};

}  // namespace gorvel::test
