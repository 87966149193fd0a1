// An Xvfb of a test's own.
#include "tests/support/wine/private_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <stdexcept>

namespace gorvel::test {
namespace {

// Runs a virtual X server for as long as the object lives and reaches it by its display name,
// through xdotool for input and Xlib for pixels. The screen size is shared by the server's start
// and the bounds check in capture.
constexpr auto Screen = PrivateDisplay::WholeScreen;

std::string geometry() { return std::to_string(Screen.width) + "x" + std::to_string(Screen.height) + "x24"; }

}  // namespace

// With -displayfd 1 the server picks a free number and prints it once it is ready, so 99 becomes
// \":99\". The name is read from server_, which must therefore stay declared before name_.
PrivateDisplay::PrivateDisplay()
    : server_{{"Xvfb", "-displayfd", "1", "-screen", "0", geometry(), "-nolisten", "tcp", "-noreset"}},
      name_{":" + server_.readLine()} {}

std::string PrivateDisplay::xdotool(Command arguments) const {
    arguments.insert(arguments.begin(), "xdotool");
    return runTool(arguments, {}, {.environment = {{"DISPLAY", name_}}});
}

std::vector<uint32_t> PrivateDisplay::capture(const ScreenArea& area) const {
    // Xlib's default answer to a request beyond the screen is to end the whole program, so this
    // throws first. An area that just touches the edge passes: left 1270 with width 10 makes 1280.
    if (area.left < 0 || area.top < 0 || area.left + area.width > Screen.width ||
        area.top + area.height > Screen.height)
        throw std::runtime_error{"the area to capture is not all on the screen"};

    const std::unique_ptr<Display, decltype(&XCloseDisplay)> display{XOpenDisplay(name_.c_str()),
                                                                     XCloseDisplay};
    if (!display) throw std::runtime_error{"cannot open the display " + name_};
    XImage* image = XGetImage(display.get(), XDefaultRootWindow(display.get()), area.left, area.top,
                              area.width, area.height, AllPlanes, ZPixmap);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) pixels.push_back(uint32_t(XGetPixel(image, x, y)));
    }
    // The image is separate from the display connection and needs freeing by itself.
    XDestroyImage(image);
    return pixels;
}

}  // namespace gorvel::test
