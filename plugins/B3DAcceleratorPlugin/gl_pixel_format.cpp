/*
 * Picks an OpenGL pixel format for a window's device context, sets it and logs what was found.
 * chooseAndSetPixelFormat has choosePixelFormat go through the formats by number, and
 * replacesPixelFormat decides for each whether it takes the place of the best so far. The first
 * format that is allowed and qualifies is taken; after that, only an accelerated one with the
 * display's colour depth can displace one of another depth. Windows lets a window's pixel format
 * be set only once, so the search is over before SetPixelFormat is called.
 */
#include "gl_pixel_format.h"

#include "log.h"

namespace gorvel::b3dx::gl {
namespace {

constexpr DWORD RequiredFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
constexpr int LeastDepthBits = 12;

bool qualifies(const PIXELFORMATDESCRIPTOR& format, uint32_t flags) {
    // The masked flags are compared with the whole mask, since a test for nonzero would accept a
    // format with just one of the three. A stencil buffer counts only if the flags ask for it.
    return (format.dwFlags & RequiredFlags) == RequiredFlags && format.iPixelType == PFD_TYPE_RGBA &&
           format.cDepthBits >= LeastDepthBits && format.iLayerType == PFD_MAIN_PLANE &&
           (format.cStencilBits > 0 || !(flags & RequireStencil));
}

// Windows marks three kinds: no PFD_GENERIC_FORMAT is a full driver, both flags together are a
// mini-driver, and PFD_GENERIC_FORMAT alone is the software renderer. The first two count as
// accelerated.
bool isAccelerated(const PIXELFORMATDESCRIPTOR& format) {
    return !(format.dwFlags & PFD_GENERIC_FORMAT) || (format.dwFlags & PFD_GENERIC_ACCELERATED);
}

std::string namesOfFormatFlags(DWORD flags) {
    return namesOf(flags, {{PFD_DRAW_TO_WINDOW, "PFD_DRAW_TO_WINDOW "},
                           {PFD_DRAW_TO_BITMAP, "PFD_DRAW_TO_BITMAP "},
                           {PFD_SUPPORT_GDI, "PFD_SUPPORT_GDI "},
                           {PFD_SUPPORT_OPENGL, "PFD_SUPPORT_OPENGL "},
                           {PFD_GENERIC_ACCELERATED, "PFD_GENERIC_ACCELERATED "},
                           {PFD_GENERIC_FORMAT, "PFD_GENERIC_FORMAT "},
                           {PFD_NEED_PALETTE, "PFD_NEED_PALETTE "},
                           {PFD_NEED_SYSTEM_PALETTE, "PFD_NEED_SYSTEM_PALETTE "},
                           {PFD_DOUBLEBUFFER, "PFD_DOUBLEBUFFER "},
                           {PFD_SWAP_LAYER_BUFFERS, "PFD_SWAP_LAYER_BUFFERS "},
                           {PFD_SWAP_COPY, "PFD_SWAP_COPY "},
                           {PFD_SWAP_EXCHANGE, "PFD_SWAP_EXCHANGE "}});
}

void glLogPixelFormat(const PIXELFORMATDESCRIPTOR& format, Level level) {
    // Leaves before the string of flag names is built for nothing.
    if (!isLogging(level)) return;
    logAt(level, "flags (%lu): %s\n", format.dwFlags, namesOfFormatFlags(format.dwFlags).c_str());
    logAt(level, "pixelType = %s\n",
          format.iPixelType == PFD_TYPE_RGBA ? "PFD_TYPE_RGBA" : "PFD_TYPE_COLORINDEX");
    logAt(level, "colorBits = %d\ndepthBits = %d\nstencilBits = %d\n", format.cColorBits, format.cDepthBits,
          format.cStencilBits);
    logAt(level, "accumBits = %d\nauxBuffers = %d\nlayerType = %d\n", format.cAccumBits, format.cAuxBuffers,
          format.iLayerType);
    logAt(level, "redBits = %d\nredShift = %d\n", format.cRedBits, format.cRedShift);
    logAt(level, "greenBits = %d\ngreenShift = %d\n", format.cGreenBits, format.cGreenShift);
    logAt(level, "blueBits = %d\nblueShift = %d\n", format.cBlueBits, format.cBlueShift);
    logAt(level, "alphaBits = %d\nalphaShift = %d\n", format.cAlphaBits, format.cAlphaShift);
    logAt(level, "accumRedBits = %d\naccumGreenBits = %d\naccumBlueBits = %d\naccumAlphaBits = %d\n",
          format.cAccumRedBits, format.cAccumGreenBits, format.cAccumBlueBits, format.cAccumAlphaBits);
}

PIXELFORMATDESCRIPTOR describe(HDC deviceContext, int number) {
    // Zeroed, so that a format which cannot be described has no flags and fails the test in
    // qualifies.
    PIXELFORMATDESCRIPTOR format{};
    DescribePixelFormat(deviceContext, number, sizeof format, &format);
    return format;
}

// Formats count from 1; the answer is 0 if none will do.
int choosePixelFormat(HDC deviceContext, uint32_t flags) {
    const int displayDepth = GetDeviceCaps(deviceContext, BITSPIXEL);
    PIXELFORMATDESCRIPTOR format{};
    // Called for its result, the highest format number. On failure that is 0, the loop does not
    // run, and the answer is 0.
    const int count = DescribePixelFormat(deviceContext, 1, sizeof format, &format);

    std::optional<PIXELFORMATDESCRIPTOR> chosen;
    int chosenNumber = 0;
    for (int number = 1; number <= count; ++number) {
        format = describe(deviceContext, number);
        logAt(Level::Choices, "\n#### Checking pixel format %d:\n", number);
        glLogPixelFormat(format, Level::Choices);
        // Comes after the logging, so that the log also shows the formats that were passed over.
        if (!replacesPixelFormat(format, chosen, displayDepth, flags)) continue;
        chosen = format;
        chosenNumber = number;
        if (isAccelerated(format)) {
            logAt(Level::Choices, "===> This is an accelerated %s\n",
                  format.dwFlags & PFD_GENERIC_FORMAT ? "mini-driver" : "driver");
        }
    }
    return chosenNumber;
}

}  // namespace

bool replacesPixelFormat(const PIXELFORMATDESCRIPTOR& candidate,
                         const std::optional<PIXELFORMATDESCRIPTOR>& chosen, int displayDepth,
                         uint32_t flags) {
    // The candidate's kind selects the flag to look at: with AllowHardware alone, a software
    // format is refused however well it fits.
    const bool isAllowed = flags & (isAccelerated(candidate) ? AllowHardware : AllowSoftware);
    if (!isAllowed || !qualifies(candidate, flags)) return false;
    // On a 32-bit display, an accelerated 16-bit format taken first gives way to a later
    // accelerated 32-bit one. Further 32-bit formats then change nothing, so among equals the
    // lowest number wins.
    return !chosen || (isAccelerated(candidate) && chosen->cColorBits != displayDepth &&
                       candidate.cColorBits == displayDepth);
}

// If the format is refused, so will the context be.
bool chooseAndSetPixelFormat(HDC deviceContext, uint32_t flags) {
    const int chosen = choosePixelFormat(deviceContext, flags);
    if (chosen == 0) {
        logAt(Level::Choices, "#### WARNING: No accelerated driver found; bailing out\n");
        return false;
    }
    const PIXELFORMATDESCRIPTOR format = describe(deviceContext, chosen);
    // Windows goes by the number; the description merely has to accompany it.
    SetPixelFormat(deviceContext, chosen, &format);

    // Asks which format is really in force. If setting it failed and there is none, the log shows
    // number 0 and an empty description.
    const int inForce = GetPixelFormat(deviceContext);
    logAt(Level::Choices, "\n#### Selected pixel format (%d) ####\n", inForce);
    glLogPixelFormat(describe(deviceContext, inForce), Level::Choices);
    return true;
}

}  // namespace gorvel::b3dx::gl
