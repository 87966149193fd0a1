// What a module needs around it for a sweep to reach its insides, and to do no harm.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/machine.h"

namespace gorvel::test {

struct Setting {
    // Runs whenever the module has been started afresh. Answers copies of its handles and of plausible
    // objects: always as many, in the same order.
    std::function<Literals()> prepare = [] { return Literals{}; };
    // Runs before it is shut down, and undoes what would outlast that. It is given those answers
    // since the start that could be handles.
    std::function<void(const Literals& answers)> tidy = [](const Literals&) {};
    // A call that this refuses is not made.
    std::function<bool(std::string_view function, const Literals& operands)> isHarmless =
        [](std::string_view, const Literals&) { return true; };
    // Every other primitive must succeed at least once, or the sweep has stayed at its door.
    std::vector<std::string> neverSucceeding{};
    // These take long to succeed, and get fewer calls.
    std::vector<std::string> costly{};
    // For a module that reckons with the places of objects in the heap.
    bool needsBodiesInTheHeap = false;
    // Each of these chooses a back end before the module starts, and has a sweep of its own.
    std::vector<std::function<void()>> backEnds{[] {}};
    // Windows, stand-ins for devices and the like, which outlast the module.
    std::shared_ptr<void> surroundings{};
};

// Among the plausible objects: all the operands of a call that no search would find.
inline Literal wholeCall(Literals operands) { return instanceOf("WholeCall", std::move(operands)); }
inline bool isWholeCall(const Literal& object) { return object.isInstanceOf("WholeCall"); }

// By the names of the modules. Most need none.
using Settings = std::map<std::string, std::function<Setting()>, std::less<>>;
Settings portableSettings();
Settings windowsSettings();

Literals drawingEngines();

// Whether every operand that could be taken for a file's name would name one in the current directory.
bool namesStayInside(const Literals& operands);

}  // namespace gorvel::test
