// Choosing the pixel format of an OpenGL window.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

namespace gorvel::b3dx::gl {

// The first format that the renderer's flags allow is taken. It gives way only to an accelerated one that
// matches the display's depth where it does not.
bool replacesPixelFormat(const PIXELFORMATDESCRIPTOR& candidate,
                         const std::optional<PIXELFORMATDESCRIPTOR>& chosen, int displayDepth,
                         uint32_t flags);

// Answers false if the device offers no format that will do.
bool chooseAndSetPixelFormat(HDC deviceContext, uint32_t flags);

}  // namespace gorvel::b3dx::gl
