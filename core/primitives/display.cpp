// The display form, the cursor, the window and the printer.
#include "core/primitives/display.h"

#include <algorithm>

#include "core/host.h"
#include "core/memory/remembered_set.h"
#include "core/modules/loader.h"
#include "core/primitives/protocol.h"
#include "gorvel/pixel_layout.h"

namespace gorvel::core {
namespace {

using ShowSurface = int(int32_t handle, int32_t x, int32_t y, int32_t width, int32_t height);
// Null until showSurface first needs it, and null again after forgetSurfacePlugin. In between it
// points into SurfacePlugin, so it must not outlive that module.
ShowSurface* ioShowSurface = nullptr;

// The numbers are untagged but bits stays an Oop: either an object that holds the pixels, or a
// SmallInteger, which showFormRegion hands to showSurface as a handle.
struct Form {
    Oop bits = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
};

// Nothing unless it has a Form's fields, with SmallIntegers for its extent and depth.
std::optional<Form> readForm(Oop oop) {
    if (!hasFields(oop, FormField::Count)) return std::nullopt;
    const Oop width = fieldOf(oop, FormField::Width);
    const Oop height = fieldOf(oop, FormField::Height);
    const Oop depth = fieldOf(oop, FormField::Depth);
    // The tag survives the AND only if all three values carry it, so one test covers them all.
    if (!isSmallInteger(width & height & depth)) return std::nullopt;
    return Form{fieldOf(oop, FormField::Bits), untagInteger(width), untagInteger(height),
                untagInteger(depth)};
}

PixelLayout layoutOf(const Form& form) { return PixelLayout::ofForm(form.width, form.height, form.depth); }

// Nothing unless the depth makes sense and the bits cover the extent.
std::optional<host::Bitmap> bitmapOf(const Form& form) {
    const PixelLayout layout = layoutOf(form);
    // The order matters: the byte size is asked only of a valid layout, and the body size only of
    // an object of words or bytes, which also turns away a SmallInteger handle. Bits longer than
    // the layout needs are accepted.
    if (!layout.isValid() || !isWordsOrBytes(form.bits) || bodyByteSize(form.bits) < layout.byteSize())
        return std::nullopt;
    return host::Bitmap{wordsOf(form.bits), form.width, form.height, form.depth};
}

// ---- Showing

void showSurface(Oop handle, int32_t x, int32_t y, int32_t width, int32_t height) {
    // A failed lookup leaves the pointer null, so the next call tries again and finds a plugin
    // that has become available since.
    if (ioShowSurface == nullptr) ioShowSurface = findFunction<ShowSurface>("ioShowSurface", "SurfacePlugin");
    if (check(ioShowSurface != nullptr)) ioShowSurface(untagInteger(handle), x, y, width, height);
}

void primitiveBeDisplay() {
    if (!check(hasFields(receiver(), FormField::Count))) return;
    // Only the number of fields has been checked by now. Extent, depth and bits are judged each
    // time showFormRegion shows the form.
    storeWellKnown(WellKnown::DisplayForm, receiver());
    answerReceiver();
}

void primitiveDeferUpdates() {
    const bool defers = truthValueOf(argument(0));
    // An argument that is not a boolean leaves the setting as it was.
    if (!primitiveFailed()) deferDisplayUpdates = defers;
    answerReceiver();
}

void primitiveFlushDisplay() {
    host::ioFlushDisplay();
    answerReceiver();
}

// The arguments pair the horizontal edges, then the vertical ones, while showFormRegion takes
// corners: 10, 50, 20, 60 becomes left 10, top 20, right 50, bottom 60.
void primitiveShowRectangle() {
    const int32_t left = smallValueOf(argument(0));
    const int32_t right = smallValueOf(argument(1));
    const int32_t top = smallValueOf(argument(2));
    const int32_t bottom = smallValueOf(argument(3));
    if (!primitiveFailed()) showFormRegion(wellKnown(WellKnown::DisplayForm), left, top, right, bottom);
    // A rectangle that is empty after clipping is no failure, so the flush and the answer still
    // follow.
    if (!primitiveFailed()) primitiveFlushDisplay();
}

// ---- The cursor

constexpr auto CursorOffsetField = static_cast<uint32_t>(FormField::Count);
constexpr auto CursorExtent = static_cast<int32_t>(host::CursorSize);

// The bits of a form that is 16 by 16 at depth 1.
std::optional<host::CursorRows> cursorRowsOf(Oop oop) {
    const auto form = readForm(oop);
    if (!form || form->width != CursorExtent || form->height != CursorExtent || form->depth != 1 ||
        !isWords(form->bits) || pointerSlotCount(form->bits) != host::CursorSize)
        return std::nullopt;
    // The fixed-size span needs CursorSize words to be there, which the slot count above has made
    // sure of.
    return wordsOf(form->bits).first<host::CursorSize>();
}

// The offset leads from the hot spot to the top left corner.
int32_t cursorOffset(PointField coordinate) {
    // Reads the receiver's field unchecked, so the caller must first have made sure that the
    // receiver has it.
    const Oop offset = fieldOf(receiver(), CursorOffsetField);
    // A malformed offset gives 0, which passes the range check below, but the failure is already
    // recorded and the caller looks for it.
    const int32_t value = check(hasFields(offset, 2)) ? smallValueOf(fieldOf(offset, coordinate)) : 0;
    // The hot spot may lie from the corner to one past the last pixel: -16 and 0 pass, 1 and -17
    // fail.
    check(value >= -CursorExtent && value <= 0);
    return value;
}

void primitiveBeCursor() {
    const auto rows = cursorRowsOf(receiver());
    // The table lets any number of arguments through for this primitive, so they are counted here.
    if (!check(registers.argumentCount <= 1 && rows && hasFields(receiver(), CursorOffsetField + 1))) return;
    const int32_t x = cursorOffset(PointField::X);
    const int32_t y = cursorOffset(PointField::Y);
    if (primitiveFailed()) return;

    // Without an argument the cursor has no mask. With one, the mask must meet the same demands as
    // the cursor itself, or the primitive fails and the cursor stays as it is.
    if (registers.argumentCount == 0)
        host::ioDefineCursorNoMask(*rows, x, y);
    else if (const auto mask = cursorRowsOf(argument(0)); check(mask.has_value()))
        host::ioDefineCursor(*rows, *mask, x, y);
    answerReceiver();
}

// ---- The window

void primitiveSupportsDepth() {
    const int32_t depth = smallValueOf(argument(0));
    if (!primitiveFailed()) answerBoolean(host::ioSupportsDepth(depth));
}

// Depth and full-screen flag are checked, but only the extent is acted on.
void primitiveSetDisplayMode() {
    smallValueOf(argument(0));
    const int32_t width = smallValueOf(argument(1));
    const int32_t height = smallValueOf(argument(2));
    truthValueOf(argument(3));
    if (!primitiveFailed()) answerBoolean(host::ioResizeWindowClient(width, height));
}

void primitiveScreenSize() {
    // The extent comes packed in one word, 16 bits to a side: 0x04000300 gives a Point of 1024 and
    // 768.
    const uint32_t extent = host::ioWindowExtent();
    answer(
        newPoint(tagInteger(static_cast<uint16_t>(extent >> 16)), tagInteger(static_cast<uint16_t>(extent))));
}

void primitiveFullScreen() {
    const bool on = truthValueOf(argument(0));
    if (!primitiveFailed()) host::ioFullScreenSwitch(on);
    answerReceiver();
}

// ---- The printer

void primitivePrintForm() {
    const double horizontalResolution = floatContentsOf(argument(0));
    const double verticalResolution = floatContentsOf(argument(1));
    const bool landscape = truthValueOf(argument(2));
    const Form form = valueOrFail(readForm(receiver()));
    // The form means something only if everything so far has succeeded, so it is not looked into
    // after a failure.
    const auto bitmap = primitiveFailed() ? std::nullopt : bitmapOf(form);
    // Stricter than showing: the extent and depth must be positive, and the bits must fill the
    // layout exactly rather than just cover it.
    if (check(bitmap && form.width > 0 && form.height > 0 && form.depth > 0 &&
              bodyByteSize(form.bits) == layoutOf(form).byteSize()))
        check(host::ioPrintBitmap(*bitmap, horizontalResolution, verticalResolution, landscape));
    answerReceiver();
}

}  // namespace

void showFormRegion(Oop oop, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (oop != wellKnown(WellKnown::DisplayForm)) return;
    const auto form = readForm(oop);
    if (!check(form.has_value())) return;
    // Clips to the form, so callers may pass any rectangle: on a 640 by 480 form, left -5, top 10,
    // right 700, bottom 20 becomes 0, 10, 640, 20.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, form->width);
    bottom = std::min(bottom, form->height);
    // Nothing is left to show, which counts as success. Past this point the width and height are
    // positive.
    if (left >= right || top >= bottom) return;

    // This must come before bitmapOf, which would reject a handle and fail the primitive.
    if (isSmallInteger(form->bits)) return showSurface(form->bits, left, top, right - left, bottom - top);
    const auto bitmap = bitmapOf(*form);
    // The host takes left, right, top, bottom, not the order of this function's own parameters.
    if (check(bitmap.has_value())) host::ioShowDisplayBits(*bitmap, left, right, top, bottom);
}

void redrawWholeScreen() {
    const Oop display = wellKnown(WellKnown::DisplayForm);
    // Without a usable display form there is nothing to draw, and this returns without failing the
    // primitive.
    if (!hasFields(display, FormField::Count)) return;
    // The huge right and bottom edges are clipped to the form's extent, so this covers the whole
    // form.
    showFormRegion(display, 0, 0, MaxSmallInteger, MaxSmallInteger);
    host::ioFlushDisplay();
}

void repaintScreen() {
    // Showing a malformed display form clears the flag, which would make the interrupted primitive
    // seem to have failed.
    const bool successFlag = registers.successFlag;
    redrawWholeScreen();
    registers.successFlag = successFlag;
}

// The next surface shown looks the function up afresh.
void forgetSurfacePlugin() { ioShowSurface = nullptr; }

std::span<const PrimitiveRow> displayPrimitives() {
    static constexpr PrimitiveRow rows[] = {
        {91, 1, primitiveSupportsDepth},
        {92, 4, primitiveSetDisplayMode},
        {101, AnyArgumentCount, primitiveBeCursor},
        {102, 0, primitiveBeDisplay},
        {106, 0, primitiveScreenSize},
        {126, 1, primitiveDeferUpdates},
        {127, 4, primitiveShowRectangle},
        {231, 0, primitiveFlushDisplay},
        {232, 3, primitivePrintForm},
        {233, 1, primitiveFullScreen},
    };
    // The rows are static, so the span stays valid after the return.
    return rows;
}

}  // namespace gorvel::core
