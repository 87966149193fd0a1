// SoundCodecPrims: GSM speech compression. The codec's state is a byte object of the image.
#include <algorithm>

#include "gorvel/module.h"
#include "gorvel/spans.h"
#include "gsm_codec.h"

namespace gorvel::speechcodec {
namespace {

// The elements from an index on, counted from 1. Past the end there are none.
template <class T>
std::span<T> from(std::span<T> elements, Value index) {
    const int32_t start = index.smallInteger(1);
    if (failed()) return {};
    return elementsFrom(elements, start - 1);
}

GsmCodecState* stateIn(Value object) {
    auto* state = object.byteRecord<GsmCodecState>();
    return state && require(isSafe(*state)) ? state : nullptr;
}

size_t frameLimitIn(Value count) { return static_cast<size_t>(std::max(count.smallInteger(), 0)); }

void answerAmounts(const Call& call, size_t consumed, size_t produced) {
    call.answer(newPoint(static_cast<int32_t>(consumed), static_cast<int32_t>(produced)));
}

void primitiveGSMNewState() { Call{0}.answer(newByteRecord(gsmStateInit())); }

// State, frame count, samples and their index, bytes and their index.
void primitiveGSMEncode() {
    const Call call{6};
    GsmCodecState* state = stateIn(call[0]);
    const size_t limit = frameLimitIn(call[1]);
    const auto samples = from(call[2].words<Sample>(), call[3]);
    const auto bytes = from(call[4].bytes(), call[5]);
    if (!state || failed()) return;
    const size_t frames = gsmEncodeFrames(*state, limit, samples, bytes);
    answerAmounts(call, frames * SamplesPerFrame, frames * BytesPerFrame);
}

// State, frame count, bytes and their index, samples and their index.
void primitiveGSMDecode() {
    const Call call{6};
    GsmCodecState* state = stateIn(call[0]);
    const size_t limit = frameLimitIn(call[1]);
    const auto bytes = from(call[2].bytes(), call[3]);
    const auto samples = from(call[4].words<Sample>(), call[5]);
    if (!state || failed()) return;
    const size_t frames = gsmDecodeFrames(*state, limit, bytes, samples);
    answerAmounts(call, frames * BytesPerFrame, frames * SamplesPerFrame);
}

}  // namespace

// clang-format off
GORVEL_MODULE(SoundCodecPrims, "SoundCodecPrims 5 September 2002 (i)",
    GORVEL_ROW(primitiveGSMNewState),
    GORVEL_ROW(primitiveGSMEncode),
    GORVEL_ROW(primitiveGSMDecode))
// clang-format on

}  // namespace gorvel::speechcodec
