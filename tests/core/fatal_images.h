// Images that end in each of the fatal errors that an image can cause.
#pragma once

#include <vector>

#include "tools/imagebuilder/image.h"

namespace gorvel::test {

struct FatalImage {
    const char* message;
    builder::Image image;
};

// In each, `main` has sent `doom` to 7.
inline std::vector<FatalImage> fatalImages() {
    using namespace builder;
    std::vector<FatalImage> all;
    const auto add = [&](const char* message, const auto& doom) -> Image& {
        Image image{{.hasBackgroundProcesses = false}};
        image.define("Integer", "doom", doom);
        image.main([] { Expr{7}.send("doom"); });
        return all.emplace_back(FatalImage{message, image}).image;
    };
    add("Unknown bytecode", Assembler{}.raw({164}).returnReceiver());
    add("Exit to debugger at user request", Body{[](Expr self) { self.send("exitToDebugger"); }});
    add("scheduler could not find a runnable process", Body{[] { newSemaphore().send("wait"); }});
    add("Recursive not understood error encountered", Body{[](Expr self) { self.send("nonsense"); }})
        .setWellKnown(20, symbol("missing:"));
    // The stack asks for its growth, and more than any heap can give.
    constexpr int StackField = 1;
    constexpr int GrowthField = 1;
    add("out of memory", Body{[](Expr self) {
            self.send("activeProcess").field(StackField).setField(GrowthField, 1 << 29);
            self.send("doom");
        }});
    return all;
}

}  // namespace gorvel::test
