// Clocks, names, the clipboard, and ending the program.
#include "core/host.h"
#include "core/interpreter/fatal_error.h"
#include "core/interpreter/interrupts.h"
#include "core/modules/loader.h"
#include "core/primitives/protocol.h"

namespace gorvel::core {
namespace {

// Runs a host function that takes and returns nothing. Whatever number of arguments came with the
// call is dropped unread.
template <void (*Action)()>
void primitiveDo() {
    Action();
    answerReceiver();
}

void primitiveZero() { answerInteger(0); }
void primitiveExitToDebugger() { fatalError("Exit to debugger at user request"); }
void primitiveMillisecondClock() { answerInteger(imageMilliseconds()); }
// A number of seconds too large for a SmallInteger is answered as an integer object, through
// signed64ToOop.
void primitiveSecondsClock() { answerInteger(host::ioLocalSeconds()); }
void primitiveVmPath() { answerString(host::vmDirectory()); }

void primitiveAttribute() {
    const int32_t id = smallValueOf(argument(0));
    // The test comes first because a wrong argument reads as 0, which would otherwise be looked up
    // as an attribute.
    if (!primitiveFailed()) answerString(host::attribute(id));
}

void primitiveRelinquishProcessor() {
    const int32_t microseconds = smallValueOf(argument(0));
    if (!primitiveFailed()) host::ioWaitForInput(microseconds);
    answerReceiver();
}

// The function is looked up at each call. If there is none, renaming is allowed; if there is one,
// 0 refuses.
bool mayRenameImage() {
    auto* const secCanRenameImage = findFunction<int()>("secCanRenameImage", "SecurityPlugin");
    return secCanRenameImage == nullptr || secCanRenameImage() != 0;
}

// The count is tested first, since argument(0) means nothing without an argument.
bool hasOneStringArgument() { return registers.argumentCount == 1 && isBytes(argument(0)); }

void primitiveImageName() {
    if (registers.argumentCount == 0) return answerString(host::imageName());
    // The order matters: the host is asked to change the name only after the argument and the
    // permission have passed, so a refusal leaves the name alone.
    check(hasOneStringArgument() && mayRenameImage() && host::ioSetImageName(textOf(argument(0))));
    answerReceiver();
}

void primitiveClipboardText() {
    if (registers.argumentCount == 0) return answerString(host::clipboardReadText());
    // A host that cannot take the text fails the primitive, and the argument then stays on the
    // stack.
    check(hasOneStringArgument() && host::clipboardWriteText(textOf(argument(0))));
    answerReceiver();
}

}  // namespace

// Row 122 names answerReceiver itself, so it does nothing but drop its arguments. Rows with
// AnyArgumentCount get no check from the dispatcher, so their functions must cope with any number.
std::span<const PrimitiveRow> systemPrimitives() {
    static constexpr PrimitiveRow rows[] = {
        {95, 0, primitiveZero},
        {113, AnyArgumentCount, host::ioQuitVm},
        {114, AnyArgumentCount, primitiveExitToDebugger},
        {121, AnyArgumentCount, primitiveImageName},
        {122, AnyArgumentCount, answerReceiver},
        {135, 0, primitiveMillisecondClock},
        {137, 0, primitiveSecondsClock},
        {140, AnyArgumentCount, primitiveDo<host::ioSoundBell>},
        {141, AnyArgumentCount, primitiveClipboardText},
        {142, 0, primitiveVmPath},
        {149, 1, primitiveAttribute},
        {230, 1, primitiveRelinquishProcessor},
        {250, AnyArgumentCount, primitiveDo<host::ioNoopHook250>},
        {251, AnyArgumentCount, primitiveDo<host::ioNoopHook251>},
        {252, AnyArgumentCount, primitiveDo<host::ioNoopHook252>},
        {253, AnyArgumentCount, primitiveDo<host::ioNoopHook253>},
    };
    return rows;
}

}  // namespace gorvel::core
