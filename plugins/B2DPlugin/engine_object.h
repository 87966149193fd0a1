// Reading the engine object, which is the receiver of nearly every primitive, and the arguments that
// primitives have in common. What is not acceptable fails the primitive.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "canvas.h"
#include "gorvel/blitter.h"
#include "gorvel/call.h"
#include "gorvel/form.h"
#include "work_buffer.h"

namespace gorvel::b2d {

inline Blitter blitter;

// ---- The work buffer. Nothing is answered once the primitive has failed.

std::optional<WorkBuffer> readWorkBuffer(Value words);
// Leaves the reason for the last failure as it is.
std::optional<WorkBuffer> peekEngine(const Call& call);
std::optional<WorkBuffer> loadEngineAnyState(const Call& call);
std::optional<WorkBuffer> loadEngineInStates(const Call& call, State one, State other);
inline std::optional<WorkBuffer> loadEngineInState(const Call& call, State state) {
    return loadEngineInStates(call, state, state);
}

// ---- The canvas. The image may replace these between any two primitives, and the collector may move them.

void loadSpanBuffer(const Call& call, WorkBuffer& buffer, Canvas& canvas);
void loadForms(const Call& call, Canvas& canvas);
void loadBlitObject(const Call& call, Canvas& canvas);

// ---- Arguments

// Float coordinates are truncated.
Point readPoint(Value value);
// A Form such as a bitmap fill can draw from.
Form readFillForm(Value value);

}  // namespace gorvel::b2d
