#include "win32/printing.h"

#include <windows.h>

#include <commdlg.h>

#include <optional>

#include "core/host.h"
#include "gorvel/numeric.h"
#include "gorvel/win32/output.h"
#include "gorvel/win32/resource.h"
#include "gorvel/win32/window.h"
#include "win32/device_bitmap.h"
#include "win32/display.h"
#include "win32/system_calls.h"

namespace gorvel::host {
namespace {

// Holds the names and the device mode of the chosen printer for the whole run.
PRINTDLGA printer{};

void runPrintDialog(DWORD flags) {
    printer.lStructSize = sizeof printer;
    printer.hwndOwner = stWindow;
    printer.nFromPage = printer.nToPage = 1;
    printer.Flags = flags;
    handOverWaitingArea();
    PrintDlgA(&printer);
}

DeviceContext openPrinter(bool landscape) {
    const LockedMemory<const DEVNAMES> names{printer.hDevNames};
    if (!names) {
        ioPrint("No printer configured\n");
        return {};
    }
    const LockedMemory<DEVMODEA> mode{printer.hDevMode};
    if (mode) {
        mode->dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        mode->dmFields |= DM_ORIENTATION;
    }
    const auto* texts = reinterpret_cast<const char*>(names.get());
    DeviceContext context{CreateDCA(texts + names->wDriverOffset, texts + names->wDeviceOffset,
                                    texts + names->wOutputOffset, mode.get())};
    if (!context) ioPrint("Unable to open printer.\n");
    return context;
}

// In the thousandths of an inch of MM_HIENGLISH. Nothing if the resolution makes no sense.
std::optional<int32_t> lengthOnPaper(int32_t pixels, double pixelsPerInch) {
    constexpr double UnitsPerInch = 1000;
    if (!(pixelsPerInch > 0)) return std::nullopt;
    const int32_t length = truncateToInt32(pixels * UnitsPerInch / pixelsPerInch);
    if (length < 0) return std::nullopt;
    return length;
}

// The header's rows run upwards, but so does y on the page, and the two cancel out.
bool printPage(HDC context, const Bitmap& bitmap, const BitmapHeader& header, SIZE size) {
    if (StartPage(context) <= 0) return false;
    SetMapMode(context, MM_HIENGLISH);
    const InDeviceOrder order{bitmap, {0, 0, bitmap.width, bitmap.height}};
    const int rows =
        systemCalls.stretchDIBits(context, 0, -size.cy, size.cx, size.cy, 0, 0, bitmap.width, bitmap.height,
                                  bitmap.bits.data(), header.get(), DIB_RGB_COLORS, SRCCOPY);
    if (rows == 0 || static_cast<DWORD>(rows) == GDI_ERROR) {
        logLastSystemError("StretchDIBits failed");
        return false;
    }
    return EndPage(context) > 0;
}

}  // namespace

void setupDefaultPrinter() { runPrintDialog(PD_RETURNDEFAULT); }
void showPrinterSetup() { runPrintDialog(PD_PRINTSETUP); }

bool ioPrintBitmap(const Bitmap& bitmap, double horizontalResolution, double verticalResolution,
                   bool landscape) {
    const DeviceContext context = openPrinter(landscape);
    if (!context) return false;
    const auto header = bitmapHeader(bitmap.width, bitmap.height, bitmap.depth);
    if (!header) {
        printFormatted("Color depth %d not supported", bitmap.depth);
        return false;
    }
    const auto width = lengthOnPaper(bitmap.width, horizontalResolution);
    const auto height = lengthOnPaper(bitmap.height, verticalResolution);
    if (!width || !height) return false;

    const DOCINFOA document{sizeof document, "Gorvel Print Job", nullptr, nullptr, 0};
    if (StartDocA(context.get(), &document) <= 0) return false;
    if (printPage(context.get(), bitmap, *header, {*width, *height})) return EndDoc(context.get()) > 0;
    AbortDoc(context.get());
    return false;
}

}  // namespace gorvel::host
