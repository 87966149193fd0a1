// A cascade and parallel formant synthesiser. Its arithmetic is in single precision throughout.
#pragma once

#include <span>

#include "gorvel/sample_buffer.h"
#include "state.h"

namespace gorvel::klatt {

void klattSynthesizeFrame(KlattState& state, const Frame& frame, std::span<Sample> samples);

}  // namespace gorvel::klatt
