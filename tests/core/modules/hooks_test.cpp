// The compiler hooks, with a module that takes over what it is asked to.
#include <gmock/gmock.h>

#include <set>

#include "core/interpreter/registers.h"
#include "core/memory/remembered_set.h"
#include "gorvel/module.h"
#include "tests/support/program_test.h"
#include "tests/support/utilities/files.h"

namespace gorvel::test {
namespace {

using core::registers;

// The numbers of the hooks that have run. It is global because hooks are plain functions without
// an object, and as a set it records neither order nor repetition.
std::set<int> hooksCalled;

// Each number yields a function of its own with the signature that the table takes. Most just
// record the call; 3, 5, 6 and 14 also do the work they take over.
template <int Number>
void hook(uint32_t first, uint32_t second) {
    hooksCalled.insert(Number);
    // Hook 6 must save before the steps below replace the active process and load the registers of
    // the next one.
    if (Number == 3 || Number == 6) core::saveActiveRegisters();
    if (Number == 5) core::loadActiveRegisters(registers.activeProcess);
    if (Number == 6) {
        core::storeField(core::scheduler(), core::SchedulerField::ActiveProcess, second);
        core::loadActiveRegisters(second);
    }
    // Puts 99 into the arguments array, second, then replaces the arguments on the stack with the
    // message, first.
    if (Number == 14) {
        vm->storeReferenceField(0, second, tagInteger(99));
        vm->dropItemsThenPush(vm->callArgCount(), first);
    }
}

void primitiveActivate() {
    vm->setCompilerHooksActive(1);
    Call{}.answerReceiver();
}

void primitiveInstall() {
    // Indices 0 to 13 put hook<1> to hook<14> into slots 1 to 14; slot 0 is left alone. The table
    // is filled before the hooks are activated, since an active hook that is not installed is
    // fatal.
    [table = vm->compilerHookTable()]<int... Index>(std::integer_sequence<int, Index...>) {
        ((table[Index + 1] = hook<Index + 1>), ...);
    }
    (std::make_integer_sequence<int, 14>{});
    primitiveActivate();
}

struct CompilerHooks : testing::Test {
    CompilerHooks() {
        resetHost();
        hooksCalled.clear();
        for (const FunctionRow& row :
             {GORVEL_ROW(setInterpreter), GORVEL_ROW(primitiveActivate), GORVEL_ROW(primitiveInstall)})
            hostState.libraries.byPath["Compiler"].symbols[row.name] = row.address;
    }
};

TEST_F(CompilerHooks, TakeOverSwitchingCollectingAndFillingMessages) {
    const ScratchDirectory scratch;
    hostState.imageName = scratch / "hooked.image";
    Image image;
    image.define("Object",
                 "doesNotUnderstand:", [](Expr, Expr message) { return message.send("arguments"); });
    // The forked block has a higher priority, so it reports before the main process goes on. The
    // arguments of frob: would be {1}, so {99} proves that hook 14 filled the message.
    image.main([](Expr self) {
        named("Compiler", "primitiveInstall");
        block([] { report("switched"); }).send("forkAt:", MainPriority + 1);
        report(self.send("frob:", 1));
        Expr{global("Object")}.send("flushCache");
        report(snapshot());
    });
    EXPECT_EQ(runProgram(image).report, (Literals{"switched", arrayOf({99}), false}));
    // Hooks 10 to 13 are installed too, but nothing here calls them.
    EXPECT_EQ(hooksCalled, (std::set{1, 2, 3, 4, 5, 6, 7, 8, 9, 14}));
}

TEST_F(CompilerHooks, ThatWereNeverInstalledAreFatal) {
    const ProgramResult result = runProgram([] { named("Compiler", "primitiveActivate"); });
    EXPECT_EQ(result.status, -1);
    EXPECT_THAT(result.output, testing::StartsWith("\nuninitialised compiler hook called\n\nStack "));
}

}  // namespace
}  // namespace gorvel::test
