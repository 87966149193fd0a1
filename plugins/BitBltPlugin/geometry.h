// Rectangles, and the clipping of a transfer.
#pragma once

#include <algorithm>
#include <cstdint>

#include "gorvel/pixel_layout.h"

namespace gorvel::bitblt {

// Wide enough for any sum of the image's 32-bit coordinates.
struct Rectangle {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;

    static constexpr Rectangle at(int64_t x, int64_t y, int64_t width, int64_t height) {
        return {x, y, x + width, y + height};
    }
    static constexpr Rectangle of(const PixelLayout& form) { return {0, 0, form.width, form.height}; }

    constexpr int64_t width() const { return right - left; }
    constexpr int64_t height() const { return bottom - top; }
    constexpr bool isEmpty() const { return left >= right || top >= bottom; }

    constexpr Rectangle within(const Rectangle& other) const {
        return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                std::min(bottom, other.bottom)};
    }

    constexpr Rectangle joinedWith(const Rectangle& other) const {
        if (other.isEmpty()) return *this;
        if (isEmpty()) return other;
        return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
                std::max(bottom, other.bottom)};
    }
};

// What the image asks for.
struct Request {
    int64_t x = 0;
    int64_t y = 0;
    int64_t width = 0;
    int64_t height = 0;
    int64_t sourceX = 0;
    int64_t sourceY = 0;
    Rectangle clip;  // lies inside the destination
};

// What is left of a Request after clipping: every pixel of it exists.
struct Region {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t sourceX = 0;
    int32_t sourceY = 0;

    constexpr bool isEmpty() const { return width == 0; }
    constexpr Rectangle inDestination() const { return Rectangle::at(x, y, width, height); }
    constexpr Rectangle inSource() const { return Rectangle::at(sourceX, sourceY, width, height); }
};

// Without a source to clip against, the Region's source position is left 0.
constexpr Region clipBlitRectangle(const Request& request, const PixelLayout* source) {
    const int64_t sourceLeft = request.x - request.sourceX;
    const int64_t sourceTop = request.y - request.sourceY;
    Rectangle area = Rectangle::at(request.x, request.y, request.width, request.height).within(request.clip);
    if (source != nullptr)
        area = area.within(Rectangle::at(sourceLeft, sourceTop, source->width, source->height));
    if (area.isEmpty()) return {};
    return {.x = static_cast<int32_t>(area.left),
            .y = static_cast<int32_t>(area.top),
            .width = static_cast<int32_t>(area.width()),
            .height = static_cast<int32_t>(area.height()),
            .sourceX = source != nullptr ? static_cast<int32_t>(area.left - sourceLeft) : 0,
            .sourceY = source != nullptr ? static_cast<int32_t>(area.top - sourceTop) : 0};
}

}  // namespace gorvel::bitblt
