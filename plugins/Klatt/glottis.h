// The voicing source: a train of glottal pulses, each shaped anew at the start of its period.
#pragma once

#include "state.h"

namespace gorvel::klatt {

float klattGlottalSample(KlattState& state, const Frame& frame);

}  // namespace gorvel::klatt
