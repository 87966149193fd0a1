// IntegerPokerPlugin: SmallIntegers as four bytes inside a byte object, most significant first.
#include "gorvel/module.h"
#include "gorvel/numeric.h"

namespace gorvel::poker {
namespace {

// A negative value is stored as this plus its magnitude, not in two's complement.
constexpr int64_t NegativeBias = 0x40000000;

std::span<uint8_t> wordAt(Value bytes, Value offset) {
    return slice(bytes.bytes(), offset.smallInteger(), sizeof(uint32_t));
}

// Fails on the words that putInteger never writes.
void getInteger() {
    const Call call{1};
    const auto place = wordAt(call.receiver(), call[0]);
    if (failed()) return;
    const int64_t word = loadBigEndian32(place.data());
    call.answer(Value::fromSmallInteger(word > NegativeBias ? NegativeBias - word : word));
}

void putInteger() {
    const Call call{2};
    const int32_t value = call[0].smallInteger();
    const auto place = wordAt(call.receiver(), call[1]);
    if (failed()) return;
    storeBigEndian32(place.data(), static_cast<uint32_t>(value < 0 ? NegativeBias - value : value));
    call.answerReceiver();
}

}  // namespace

// clang-format off
GORVEL_MODULE(IntegerPokerPlugin, "IntegerPokerPlugin 5 September 2002 (i)",
    GORVEL_ROW(getInteger),
    GORVEL_ROW(putInteger))
// clang-format on

}  // namespace gorvel::poker
