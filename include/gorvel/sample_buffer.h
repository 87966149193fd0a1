// The image's sound buffers are words, each of two signed 16-bit samples. The codecs and the speech
// synthesiser read them as one channel; playback and the mixers as one frame to a word.
#pragma once

#include <cstdint>

namespace gorvel {

using Sample = int16_t;

struct StereoFrame {
    Sample left;
    Sample right;
};

}  // namespace gorvel
