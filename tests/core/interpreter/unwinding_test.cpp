// Frame handles, non-local return, and the handlers of protected frames.
#include "tests/support/program_test.h"

namespace gorvel::test {
namespace {

// The values are field positions in a frame handle, so their order must match the layout.
enum HandleField { ProcessField, PositionField, MethodField, NextField };

GORVEL_PROGRAM_SUITE(Unwinding);

// Asking twice gives the same object. Once inner: has returned, its handle still exists but its
// process field is nil, while the handle of the running outer frame stays the same.
TEST_P(Unwinding, AFrameHasOneHandleThatDiesWithIt) {
    image.define("Object", "inner:", [](Expr self, Expr outer) {
        report(thisFrame().is(thisFrame()));
        report(thisFrame().field(NextField).is(outer));
        report(thisFrame().field(ProcessField).is(self.send("activeProcess")));
        answer(thisFrame());
    });
    const auto outer = [](Expr self) {
        const Variable mine = thisFrame();
        report(self.send("inner:", mine).field(ProcessField));
        report(thisFrame().is(mine));
    };
    EXPECT_EQ(reportOf(outer), (Literals{true, true, true, nil, true}));
}

TEST_P(Unwinding, ABlockReturnsFromItsHomePastOtherFrames) {
    const Expr passed = image.add(arrayOf({nil}));
    // Starting from 300 this stacks up 301 frames before the action runs. The frame for 100 leaves
    // its handle in an array of the image, where it can be looked at after the frame is gone.
    image.define("SmallInteger", "framesThen:", [&](Expr self, Expr action) {
        ifTrue(self == 100, [&] { passed.atPut(1, thisFrame()); });
        ifTrue(
            self == 0, [&] { action(); }, [&] { (self - 1).send("framesThen:", action); });
        report("not reached");
    });
    image.define("Object", "home:with:", [](Expr, Expr a, Expr b) {
        Expr{300}.send("framesThen:", block([&] { answerFromHome(a + b); }));
        report("not reached");
    });
    const auto call = [&](Expr self) {
        // The elements around the send show that the caller's stack is whole after the long jump:
        // 2 + 0.5 lands between 1 and 3.
        report(newArrayOf({1, self.send("home:with:", 2, 0.5), 3}));
        report(passed.at(1).field(ProcessField));
    };
    EXPECT_EQ(reportOf(call), (Literals{arrayOf({1, 2.5, 3}), nil}));
}

// The first body ends normally and its handler still runs. The second leaves through two protected
// frames, and both names must appear before the caller reports 4.5.
TEST_P(Unwinding, ProtectedFramesRunTheirHandlersInnermostFirst) {
    image.define("Object", "home", [] {
        const auto protect = [](const Body& body, const char* name) {
            block(body).send("ensure:", block([&] { report(name); }));
        };
        protect([] { report("body"); }, "finished");
        protect([&] { protect([] { answerFromHome(4.5); }, "inner"); }, "outer");
        report("not reached");
    });
    EXPECT_EQ(reportOf([](Expr self) { report(self.send("home")); }),
              (Literals{"body", "finished", "inner", "outer", 4.5}));
}

TEST_P(Unwinding, AHandlerThatReturnsAnswersTheProtectedFramesCaller) {
    // The unwinding sends this to the handler, here the plain number 30, with the value on its way
    // home. As it returns, 30 + 4 becomes the answer of ensure: and home goes on to add 100, which
    // makes 134.
    image.define("Closure", "unwind:to:answering:", [](Expr, Expr argument, Expr, Expr value) {
        return argument + value;
    });
    image.define("Object", "home", [] { return block([] { answerFromHome(4); }).send("ensure:", 30) + 100; });
    EXPECT_EQ(reportOf([](Expr self) { report(self.send("home")); }), Literals{134});
}

// The frame of escaped has ended by the time its block runs, so there is no home to return to and
// the value goes to cannotReturn: instead, which ends the run by quitting.
TEST_P(Unwinding, ABlockWhoseHomeIsGoneCannotReturn) {
    image.define("Object", "cannotReturn:", [](Expr, Expr value) {
        report(value);
        quit();
    });
    image.define("Object", "escaped", [] { return block([] { answerFromHome("too late"); }); });
    const auto call = [](Expr self) {
        report(primitive(196, "no marker", 1));
        self.send("escaped")();
    };
    EXPECT_EQ(reportOf(call), (Literals{failure, "too late"}));
}

}  // namespace
}  // namespace gorvel::test
