// The points of a straight line, any of which can be had without walking to it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "geometry.h"

namespace gorvel::bitblt {

// Starts at the position of a Request, whose rectangle is the brush. Step 0 is the start, and every further
// step moves one pixel along the longer axis.
class Line {
public:
    struct Steps {
        int64_t first;
        int64_t last;
    };

    Line(const Request& start, int64_t deltaX, int64_t deltaY)
        : start_(start),
          deltaX_(deltaX),
          deltaY_(deltaY),
          length_(std::max(std::abs(deltaX), std::abs(deltaY))) {}

    int64_t xAt(int64_t step) const { return start_.x + offsetAt(step, deltaX_); }
    int64_t yAt(int64_t step) const { return start_.y + offsetAt(step, deltaY_); }

    // The steps between the two ends, less those that leave the brush outside the clip on the longer axis.
    Steps stepsToDraw() const {
        const Rectangle& clip = start_.clip;
        if (std::abs(deltaX_) > std::abs(deltaY_))
            return stepsBetween(clip.left - start_.width - start_.x, clip.right - start_.x, deltaX_);
        return stepsBetween(clip.top - start_.height - start_.y, clip.bottom - start_.y, deltaY_);
    }

private:
    // Rounds to the nearest pixel, and halves toward the start.
    int64_t offsetAt(int64_t step, int64_t delta) const {
        const int64_t distance = (step * std::abs(delta) + (length_ - 1) - length_ / 2) / length_;
        return delta < 0 ? -distance : distance;
    }

    Steps stepsBetween(int64_t lowOffset, int64_t highOffset, int64_t delta) const {
        const Steps steps = delta < 0 ? Steps{-highOffset, -lowOffset} : Steps{lowOffset, highOffset};
        return {std::max<int64_t>(steps.first, 1), std::min(steps.last, length_ - 1)};
    }

    Request start_;
    int64_t deltaX_;
    int64_t deltaY_;
    int64_t length_;
};

}  // namespace gorvel::bitblt
