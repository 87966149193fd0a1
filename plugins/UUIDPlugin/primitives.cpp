// UUIDPlugin: fills an object of 16 bytes with a new identifier.
#include "gorvel/module.h"
#include "guid.h"

namespace gorvel::uuid {
namespace {

void primitiveMakeUUID() {
    const Call call{0};
    auto* const bytes = call.receiver().byteRecord<GuidBytes>();
    if (failed()) return;
    const auto guid = newGuidBytes();
    if (!require(guid.has_value())) return;
    *bytes = *guid;
    call.answerReceiver();
}

}  // namespace

// clang-format off
GORVEL_MODULE(UUIDPlugin, "UUIDPlugin 5 September 2002 (i)",
    {"initialiseModule", nothingToDo},
    {"shutdownModule", nothingToDo},
    GORVEL_ROW(primitiveMakeUUID))
// clang-format on

}  // namespace gorvel::uuid
