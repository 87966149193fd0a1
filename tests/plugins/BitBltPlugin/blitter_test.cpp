// The glue through which a drawing engine reaches the blitter, in a module that consists of nothing else.
#include "gorvel/blitter.h"

#include "blit.h"
#include "tests/support/module_test.h"
#include "tests/support/test_host.h"

namespace gorvel::test {
namespace {

// Shared by the primitives below, which are plain functions and can carry no state of their own.
// The fixture resets both variables, as they outlive a single test.
Blitter blitter;
int foreignSpans = 0;

void primitiveSetBitBltPlugin() { blitter.setModule(Call{1}); }

void primitiveDrawSpan() {
    const Call call{0};
    if (require(blitter.load(call.receiver()))) blitter.copySpan(1, 3, 0);
    call.answerReceiver();
}

// Adds the rows to whatever the host already knows under this name. Each library also gets
// setInterpreter, whether or not its rows mention it.
void installLibrary(const std::string& name, std::initializer_list<FunctionRow> rows) {
    auto& symbols = hostState.libraries.byPath[name].symbols;
    symbols["setInterpreter"] = FunctionRow{"", setInterpreter}.address;
    for (const FunctionRow& row : rows) symbols[row.name] = row.address;
}

// Sets up three libraries: "Engine" holds the glue, "Foreign" exports both the load and the span
// function and counts its spans, and "Half" can load but has no span function.
struct Blitters : ModuleTest {
    Blitters() : ModuleTest("Engine") {
        blitter = {};
        foreignSpans = 0;
        installLibrary("Engine",
                       {GORVEL_ROW(primitiveSetBitBltPlugin),
                        GORVEL_ROW(primitiveDrawSpan),
                        {"moduleUnloaded", +[](const char* name) { blitter.forgetIfNamed(name); }}});
        const FunctionRow load{"loadBitBltFrom", +[](Oop) { return 1; }};
        installLibrary("Half", {load});
        installLibrary(
            "Foreign",
            {load, {"copyBitsFromtoat", +[](int32_t, int32_t, int32_t) { return ++foreignSpans; }}});
    }

    Handle bitBlt = makeBitBlt(formOf(4, 1, 32), formOf(4, 1, 32, Words{1, 2, 3, 4}), 3);
};
GORVEL_RUN_BOTH_WAYS(Blitters);

TEST_P(Blitters, SpansGoToBitBltPluginUntilAnotherModuleIsNamed) {
    EXPECT_EQ(call("primitiveDrawSpan", bitBlt), bitBlt);
    // The span runs from 1 up to but not including 3, so pixels 0 and 3 keep their zeros.
    EXPECT_EQ(drawnBy(bitBlt), (Words{0, 2, 3, 0}));
    EXPECT_EQ(call("primitiveDrawSpan", 7), failure);

    EXPECT_EQ(call("primitiveSetBitBltPlugin", 7, "Foreign"), 7);
    call("primitiveDrawSpan", bitBlt);
    EXPECT_EQ(foreignSpans, 1);
}

TEST_P(Blitters, AnUnloadedBlitterIsLookedUpAgain) {
    call("primitiveSetBitBltPlugin", nil, "Foreign");
    ASSERT_TRUE(unloadModule("Foreign"));
    call("primitiveDrawSpan", bitBlt);
    // One reference after the unloading shows that drawing loaded the module anew instead of using
    // addresses kept from before.
    EXPECT_EQ(hostState.libraries.byPath["Foreign"].references, 1);
}

TEST_P(Blitters, AnUnfitNameIsRefusedButTheNameOfAnUnfitModuleStays) {
    EXPECT_EQ(call("primitiveSetBitBltPlugin", nil, std::string(256, 'x')), failure);
    EXPECT_EQ(call("primitiveSetBitBltPlugin", nil, 3), failure);
    // Neither refusal replaced the module in use, so drawing still works.
    EXPECT_EQ(call("primitiveDrawSpan", bitBlt), bitBlt);

    // A name of 255 characters is still accepted as a name, but no such library exists. Both names
    // stay set after failing, which is why the next drawing fails too.
    for (const std::string& name : {std::string(255, 'x'), std::string{"Half"}}) {
        EXPECT_EQ(call("primitiveSetBitBltPlugin", nil, name), failure);
        EXPECT_EQ(call("primitiveDrawSpan", bitBlt), failure);
        EXPECT_EQ(call("primitiveSetBitBltPlugin", nil, name), nil) << "the same name is not looked up again";
    }
}

}  // namespace
}  // namespace gorvel::test
