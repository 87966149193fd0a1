// DropPlugin: the files that the user has dropped on the window, by name or opened for reading.
#include "drop_target.h"
#include "gorvel/module.h"
#include "gorvel/security.h"

namespace gorvel::drop {
namespace {

void primitiveDropRequestFileName() {
    const Call call{1};
    const std::string* const name = droppedFileName(call[0].smallInteger());
    if (require(name != nullptr)) call.answerString(*name);
}

void primitiveDropRequestFileHandle() {
    const Call call{1};
    const std::string* const name = droppedFileName(call[0].smallInteger());
    if (name == nullptr) return call.answerNil();
    call.answer(openGrantedFile(*name));
}

// File access is not routed through this module.
int setFileAccessCallback(void*) { return 0; }

int initialiseModule() {
    registerDropTarget();
    return 1;
}

int shutdownModule() {
    revokeDropTarget();
    return 1;
}

}  // namespace

// clang-format off
GORVEL_MODULE(DropPlugin, "DropPlugin 5 September 2002 (i)",
    GORVEL_ROW(initialiseModule),
    GORVEL_ROW(shutdownModule),
    GORVEL_ROW(primitiveDropRequestFileName),
    GORVEL_ROW(primitiveDropRequestFileHandle),
    GORVEL_ROW(setFileAccessCallback))
// clang-format on

}  // namespace gorvel::drop
