// The reverb's loop.
#include "reverb.h"

#include "mixing.h"

namespace gorvel::synthesis {

// Adds the scaled sum of the taps to each frame, and stores the result in the delay lines too, so
// that echoes are echoed again.
void applyReverb(Reverb& reverb, std::span<StereoFrame> frames) {
    const std::span<const Tap> taps = reverb.taps;
    const std::span leftLine = reverb.leftLine;
    const std::span rightLine = reverb.rightLine;
    const auto size = static_cast<int32_t>(leftLine.size());
    int32_t slot = reverb.index - 1;

    for (StereoFrame& frame : frames) {
        int32_t leftEcho = 0;
        int32_t rightEcho = 0;
        for (const auto [delay, gain] : taps) {
            // In a line of 100, slot 10 with delay 30 reads slot 80. One correction is enough, as
            // no delay exceeds the size.
            const int32_t tapped = slot >= delay ? slot - delay : slot - delay + size;
            leftEcho = wrappingAdd(leftEcho, wrappingMultiply(gain, leftLine[tapped]));
            rightEcho = wrappingAdd(rightEcho, wrappingMultiply(gain, rightLine[tapped]));
        }
        leftLine[slot] = frame.left = mixed(frame.left, leftEcho >> ScaleBits);
        rightLine[slot] = frame.right = mixed(frame.right, rightEcho >> ScaleBits);
        if (++slot == size) slot = 0;
    }
    reverb.index = slot + 1;
}

}  // namespace gorvel::synthesis
