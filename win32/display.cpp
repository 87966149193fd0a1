#include "win32/display.h"

#include <algorithm>
#include <cinttypes>
#include <cstdlib>
#include <optional>
#include <utility>

#include "core/host.h"
#include "core/image/image_file.h"
#include "core/primitives/display.h"
#include "gorvel/win32/output.h"
#include "gorvel/win32/resource.h"
#include "gorvel/win32/window.h"
#include "win32/device_bitmap.h"
#include "win32/ending.h"
#include "win32/preferences.h"
#include "win32/system_calls.h"

namespace gorvel::host {
namespace {

struct Display {
    GdiObject<HPALETTE> palette;
    // What the next transfer may change.
    GdiObject<HRGN> updateRegion{CreateRectRgn(0, 0, 1, 1)};
    // Deferred updates wait here, not in the system's update region: each question to the window server is a
    // round trip, and the flush that nearly always follows can then draw them without one. Before messages
    // are next taken, what still waits is handed to the system, whose paint message draws it.
    GdiObject<HRGN> waitingRegion{CreateRectRgn(0, 0, 0, 0)};
    bool hasWaitingArea = false;
    // Its bounds, while the paint handler waits for the core to come back with the whole screen.
    std::optional<RECT> areaToRepaint;
    bool isPainting = false;
} display;

HPALETTE screenPalette() {
    if (display.palette) return display.palette.get();
    struct {
        WORD version = 0x300;
        WORD size = PaletteSize;
        std::array<PALETTEENTRY, PaletteSize> entries;
    } logical;
    std::ranges::transform(paletteColors(), logical.entries.begin(), [](RGBQUAD color) {
        return PALETTEENTRY{color.rgbRed, color.rgbGreen, color.rgbBlue, 0};
    });
    display.palette.reset(CreatePalette(reinterpret_cast<const LOGPALETTE*>(&logical)));
    return display.palette.get();
}

// An image that defers its updates itself has gathered them already.
bool leavesDrawingToPaintHandler() { return preferences.defersUpdates && !core::deferDisplayUpdates; }

void keepForPaint(const RECT& area) {
    HRGN waiting = display.waitingRegion.get();
    if (!std::exchange(display.hasWaitingArea, true)) {
        SetRectRgn(waiting, area.left, area.top, area.right, area.bottom);
        return;
    }
    const GdiObject<HRGN> shown{CreateRectRgnIndirect(&area)};
    CombineRgn(waiting, waiting, shown.get(), RGN_OR);
}

bool transfer(HDC context, POINT corner, const BitmapHeader& header, const uint32_t* bits) {
    const auto width = static_cast<DWORD>(header.header.biWidth);
    const auto height = static_cast<DWORD>(std::abs(header.header.biHeight));
    return systemCalls.setDIBitsToDevice(context, corner.x, corner.y, width, height, 0, 0, 0, height, bits,
                                         header.get(), DIB_RGB_COLORS) > 0;
}

// For drivers that refuse a large or top-down bitmap.
bool transferRows(HDC context, const Bitmap& bitmap, const RECT& area, BitmapHeader header) {
    const int32_t pixelsPerWord = 32 / header.header.biBitCount;
    const LONG left = area.left - area.left % pixelsPerWord;
    header.header.biHeight = 1;
    for (LONG y = area.top; y < area.bottom; ++y) {
        const auto words = wordsOfRow(bitmap, y, area.left, area.right);
        header.header.biWidth = static_cast<LONG>(words.size()) * pixelsPerWord;
        if (!transfer(context, {left, y}, header, words.data())) return false;
    }
    return true;
}

// The whole bitmap is handed over in one call; the update region limits the work.
bool drawArea(const Bitmap& bitmap, const RECT& area) {
    const auto header = bitmapHeader(bitmap.width, -bitmap.height, std::abs(bitmap.depth));
    if (!header) fatalMessageBox("Aborting Gorvel!!!!\nColor depth %d not supported", std::abs(bitmap.depth));

    const WindowContext context{stWindow};
    if (!context) {
        logLastSystemError("ioShowDisplayBits: GetDC() failed");
        return false;
    }
    if (GetDeviceCaps(context.get(), RASTERCAPS) & RC_PALETTE) {
        SelectPalette(context.get(), screenPalette(), FALSE);
        RealizePalette(context.get());
    }
    SelectClipRgn(context.get(), display.updateRegion.get());
    const InDeviceOrder order{bitmap, area};
    const bool isDrawn = transfer(context.get(), {0, 0}, *header, bitmap.bits.data()) ||
                         transferRows(context.get(), bitmap, area, *header);
    SelectClipRgn(context.get(), nullptr);
    if (isDrawn) return true;

    logLastSystemError("SetDIBitsToDevice failed");
    printFormatted("width=%d,height=%d,bits=%" PRIXPTR ",dc=%" PRIXPTR "\n", bitmap.width, bitmap.height,
                   reinterpret_cast<uintptr_t>(bitmap.bits.data()),
                   reinterpret_cast<uintptr_t>(context.get()));
    return true;
}

}  // namespace

void paintWindow(HWND window) {
    // All that BeginPaint and EndPaint would do for us, without their device context and their flush. The
    // first call has a pending frame drawn; the second ends every reason for another WM_PAINT, and leaves the
    // children their own. There is no caret to hide: only the console has one, and it is clipped out. A paint
    // that the flush asks for, with nothing to repaint but what waits here, needs no second call.
    const int systemArea = GetUpdateRgn(window, display.updateRegion.get(), TRUE);
    if (systemArea == ERROR) SetRectRgn(display.updateRegion.get(), 0, 0, 0, 0);
    if (systemArea != NULLREGION || !display.hasWaitingArea)
        RedrawWindow(window, nullptr, nullptr, RDW_VALIDATE | RDW_NOINTERNALPAINT | RDW_NOCHILDREN);
    if (std::exchange(display.hasWaitingArea, false))
        CombineRgn(display.updateRegion.get(), display.updateRegion.get(), display.waitingRegion.get(),
                   RGN_OR);

    RECT bounds{};
    GetRgnBox(display.updateRegion.get(), &bounds);
    if (IsRectEmpty(&bounds) || !core::isImageLoaded() || isEnding) return;

    display.areaToRepaint = bounds;
    display.isPainting = true;
    core::repaintScreen();
    display.isPainting = false;
    // The core does not come back if it has no screen, or if the screen is a module's surface.
    display.areaToRepaint.reset();
}

void handOverWaitingArea() {
    // The region is the window thread's; a message box may be shown from any thread.
    if (!stWindow || GetWindowThreadProcessId(stWindow, nullptr) != GetCurrentThreadId()) return;
    if (std::exchange(display.hasWaitingArea, false))
        InvalidateRgn(stWindow, display.waitingRegion.get(), FALSE);
}

void deletePalette() { display.palette.reset(); }

bool ioShowDisplayBits(const Bitmap& bitmap, int32_t left, int32_t right, int32_t top, int32_t bottom) {
    if (!stWindow) return false;
    if (right < left || bottom < top) return true;

    RECT area{left, top, right, bottom};
    if (display.areaToRepaint) {
        area = *std::exchange(display.areaToRepaint, std::nullopt);
    } else if (leavesDrawingToPaintHandler()) {
        keepForPaint(area);
        return true;
    } else {
        SetRectRgn(display.updateRegion.get(), left, top, right, bottom);
    }

    const RECT whole{0, 0, bitmap.width, bitmap.height};
    return !IntersectRect(&area, &area, &whole) || drawArea(bitmap, area);
}

void ioFlushDisplay() {
    // UpdateWindow would ask the system for the invalid area before the handler does, and again afterwards.
    // The handler copes with an empty one, and the children are painted by the next pump.
    if (stWindow && !display.isPainting && leavesDrawingToPaintHandler())
        SendMessageA(stWindow, WM_PAINT, 0, 0);
}

int32_t ioDisplayBitsPerPixel() {
    const WindowContext context{stWindow};
    return context ? GetDeviceCaps(context.get(), BITSPIXEL) * GetDeviceCaps(context.get(), PLANES) : 0;
}

bool ioSupportsDepth(int32_t depth) {
    constexpr std::array Depths{1, 4, 8, 16, 32, -8, -16, -32};
    return std::ranges::find(Depths, depth) != Depths.end();
}

}  // namespace gorvel::host
