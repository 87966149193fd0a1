// Any state that the image may hold, with any frames and samples.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "plugins/SoundCodecPrims/gsm_codec.h"

using namespace gorvel::speechcodec;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input{data, size};
    std::vector<uint8_t> bytes(2 * BytesPerFrame);
    std::vector<gorvel::Sample> samples(2 * SamplesPerFrame);
    GsmCodecState state{};
    // A short input fills only the front of what it is copied into; the rest stays zero.
    input.ConsumeData(bytes.data(), bytes.size());
    input.ConsumeData(&state, sizeof state);
    // Raw bytes would seldom fall within these narrow ranges, so both fields are drawn again.
    state.currentRatios = input.ConsumeIntegralInRange<int16_t>(-1, 2);
    state.lastLag = input.ConsumeIntegralInRange<int16_t>(-1, 121);
    input.ConsumeData(samples.data(), samples.size() * sizeof(gorvel::Sample));
    if (!isSafe(state)) return 0;

    auto decoded = samples;
    // Decoding goes to a copy, which leaves the drawn samples for the encoder; it starts from the
    // state that decoding left.
    gsmDecodeFrames(state, 2, bytes, decoded);
    gsmEncodeFrames(state, 2, samples, bytes);
    if (!isSafe(state)) std::abort();
    return 0;
}
