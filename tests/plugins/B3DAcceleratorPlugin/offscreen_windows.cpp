/*
 * Finds the viewable top-level windows that start left of the screen and copies out the pixels of
 * their children. The path runs from the root window's children through those holders to the
 * windows inside them. It uses a connection of its own and keeps the server grabbed throughout;
 * closing that connection, on return or on an exception, also ends the grab.
 */
#include "offscreen_windows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <stdexcept>

namespace gorvel::test {
namespace {

// If the query fails, the pointer stays null and the count 0, so the result is empty.
std::vector<Window> childrenOf(Display* connection, Window window) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(connection, window, &root, &parent, &children, &count);
    std::vector<Window> result(children, children + count);
    XFree(children);
    return result;
}

std::vector<uint32_t> pixelsOf(Display* connection, Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(connection, window, &attributes);
    XImage* image =
        XGetImage(connection, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    std::vector<uint32_t> pixels;
    // The mask drops the byte above red, so that a pixel compares equal to a plain 0x00RRGGBB
    // colour.
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

}  // namespace

// They are the children of a window that lies just outside the screen's corner.
std::vector<std::vector<uint32_t>> captureOffscreenWindows(const PrivateDisplay& display) {
    const std::unique_ptr<Display, decltype(&XCloseDisplay)> connection{XOpenDisplay(display.name().c_str()),
                                                                        XCloseDisplay};
    if (!connection) throw std::runtime_error{"cannot open display " + display.name()};
    // No window may come, go or change while we look.
    XGrabServer(connection.get());

    std::vector<std::vector<uint32_t>> pictures;
    for (const Window holder : childrenOf(connection.get(), DefaultRootWindow(connection.get()))) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(connection.get(), holder, &attributes);
        // A holder whose left edge is at 0 or further right is an ordinary window on the screen.
        if (attributes.x >= 0 || attributes.map_state != IsViewable) continue;
        for (const Window window : childrenOf(connection.get(), holder))
            pictures.push_back(pixelsOf(connection.get(), window));
    }
    return pictures;
}

}  // namespace gorvel::test
