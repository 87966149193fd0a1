// The image's bitmaps as GDI wants them: its colours, its header and its order of pixels.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>

#include "core/host.h"

namespace gorvel::host {

constexpr size_t PaletteSize = 256;
// The colours of the depths up to 8.
const std::array<RGBQUAD, PaletteSize>& paletteColors();

struct BitmapHeader {
    BITMAPINFOHEADER header;
    std::array<RGBQUAD, PaletteSize> colors;  // or the masks of red, green and blue

    const BITMAPINFO* get() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

// Nothing for a depth that GDI lacks. A negative height stands for rows that run from the top down.
std::optional<BitmapHeader> bitmapHeader(int32_t width, int32_t height, int32_t depth);

// For as long as it lives, the pixels within `area` lie in the order of addresses, as GDI reads them. The
// bitmap is changed in place, and changed back in the end.
class InDeviceOrder {
public:
    InDeviceOrder(const Bitmap& bitmap, const RECT& area) : bitmap_(bitmap), area_(area) { swapPixels(); }
    InDeviceOrder(const InDeviceOrder&) = delete;
    InDeviceOrder& operator=(const InDeviceOrder&) = delete;
    ~InDeviceOrder() { swapPixels(); }

private:
    void swapPixels() const;

    Bitmap bitmap_;
    RECT area_;
};

// The words of a row that hold the columns from `left` up to but excluding `right`.
std::span<uint32_t> wordsOfRow(const Bitmap& bitmap, int32_t y, int32_t left, int32_t right);

}  // namespace gorvel::host
