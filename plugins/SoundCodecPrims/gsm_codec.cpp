// Feeding whole frames to libgsm.
#include "gsm_codec.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <gsm.h>
#include <private.h>
}

namespace gorvel::speechcodec {
namespace {

// Runs libgsm over as many whole frames as fit, on a state that lives outside the library. Each
// call builds a LibraryState, which loads the kept fields into a fresh gsm_state, and its
// destructor stores them again when the function returns. Neither coding function checks the
// state, so isSafe must have accepted it first. A new state comes from gsmStateInit.
constexpr int16_t ShortestLag = 40;
constexpr int16_t LongestLag = 120;

// The library's record: filled from the image's state, and copied back into it at the end of the scope.
class LibraryState {
public:
    explicit LibraryState(GsmCodecState& kept) : kept_(kept) {
        forEachField([](const auto& ours, auto& theirs) { copy(ours, theirs); });
    }
    LibraryState(const LibraryState&) = delete;
    LibraryState& operator=(const LibraryState&) = delete;
    ~LibraryState() {
        forEachField([](auto& ours, const auto& theirs) { copy(theirs, ours); });
    }

    gsm_state* get() { return &record_; }

private:
    template <class From, class To>
    static void copy(const From& from, To& to) {
        to = static_cast<To>(from);
    }
    // Arrays cannot be assigned. This overload takes over when element type and count agree, and a
    // mismatch does not compile.
    template <class Element, size_t Count>
    static void copy(const Element (&from)[Count], Element (&to)[Count]) {
        std::memcpy(to, from, sizeof to);
    }

    // One list serves both directions, and the visitor's const decides which. A field left out
    // would start from zero in each call.
    void forEachField(auto visit) {
        visit(kept_.residualHistory, record_.dp0);
        visit(kept_.offsetFilterInput, record_.z1);
        visit(kept_.offsetFilterOutput, record_.L_z2);
        visit(kept_.preemphasis, record_.mp);
        visit(kept_.analysisFilter, record_.u);
        visit(kept_.areaRatios, record_.LARpp);
        visit(kept_.currentRatios, record_.j);
        visit(kept_.longTermCut, record_.ltp_cut);
        visit(kept_.lastLag, record_.nrp);
        visit(kept_.synthesisFilter, record_.v);
        visit(kept_.deemphasis, record_.msr);
    }

    GsmCodecState& kept_;
    gsm_state record_{};
};

size_t wholeFrames(size_t limit, std::span<const Sample> samples, std::span<const uint8_t> bytes) {
    // The divisions drop a partial frame: 500 samples and 70 bytes give min(3, 2), so 2 frames.
    return std::min({limit, samples.size() / SamplesPerFrame, bytes.size() / BytesPerFrame});
}

}  // namespace

GsmCodecState gsmStateInit() {
    GsmCodecState state{};
    state.lastLag = ShortestLag;
    return state;
}

bool isSafe(const GsmCodecState& state) {
    // currentRatios selects a row of areaRatios, and lastLag is how far back the decoder reaches
    // when a frame brings no valid lag.
    return (state.currentRatios == 0 || state.currentRatios == 1) && state.lastLag >= 0 &&
           state.lastLag <= LongestLag;
}

size_t gsmEncodeFrames(GsmCodecState& state, size_t limit, std::span<Sample> samples,
                       std::span<uint8_t> bytes) {
    LibraryState library{state};
    const size_t count = wholeFrames(limit, samples, bytes);
    for (size_t i = 0; i < count; ++i)
        gsm_encode(library.get(), &samples[i * SamplesPerFrame], &bytes[i * BytesPerFrame]);
    return count;
}

size_t gsmDecodeFrames(GsmCodecState& state, size_t limit, std::span<uint8_t> bytes,
                       std::span<Sample> samples) {
    LibraryState library{state};
    const size_t count = wholeFrames(limit, samples, bytes);
    for (size_t i = 0; i < count; ++i) {
        const auto frame = samples.subspan(i * SamplesPerFrame, SamplesPerFrame);
        // A refused frame still counts, so samples and bytes stay in step.
        if (gsm_decode(library.get(), &bytes[i * BytesPerFrame], frame.data()) != 0)
            std::ranges::fill(frame, Sample{0});
    }
    return count;
}

}  // namespace gorvel::speechcodec
