// The image's cursor, which fills the top left corner of one of the system's size.
#include <array>
#include <vector>

#include "core/host.h"
#include "gorvel/win32/output.h"
#include "gorvel/win32/resource.h"
#include "win32/display.h"

namespace gorvel::host {
namespace {

UniqueResource<HCURSOR, DestroyCursor> imageCursor;

// The pixels of a row are the high half of its word.
void storeRow(uint8_t* place, uint32_t row) {
    place[0] = static_cast<uint8_t>(row >> 24);
    place[1] = static_cast<uint8_t>(row >> 16);
}

}  // namespace

void ioDefineCursor(CursorRows bits, CursorRows mask, int32_t offsetX, int32_t offsetY) {
    const int width = GetSystemMetrics(SM_CXCURSOR);
    const int height = GetSystemMetrics(SM_CYCURSOR);
    const auto bytesPerRow = static_cast<size_t>(width / 8);
    std::vector<uint8_t> andPlane(bytesPerRow * height, 0xFF);
    std::vector<uint8_t> xorPlane(andPlane.size(), 0);
    for (size_t y = 0; y < CursorSize; ++y) {
        storeRow(&andPlane[y * bytesPerRow], ~mask[y]);
        storeRow(&xorPlane[y * bytesPerRow], mask[y] ^ bits[y]);
    }

    HCURSOR cursor = CreateCursor(GetModuleHandleA(nullptr), -offsetX, -offsetY, width, height,
                                  andPlane.data(), xorPlane.data());
    if (!cursor) return logLastSystemError("CreateCursor failed");
    // The old cursor cannot be destroyed while it is showing.
    SetCursor(nullptr);
    imageCursor.reset(cursor);
    showImageCursor();
}

void ioDefineCursorNoMask(CursorRows bits, int32_t offsetX, int32_t offsetY) {
    ioDefineCursor(bits, bits, offsetX, offsetY);
}

bool showImageCursor() {
    if (imageCursor) SetCursor(imageCursor.get());
    return static_cast<bool>(imageCursor);
}

}  // namespace gorvel::host
