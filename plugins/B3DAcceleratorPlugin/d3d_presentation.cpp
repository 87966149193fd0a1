// Ending a Direct3D scene, and copying the back buffer to the screen.
#include "d3d_renderer.h"
#include "log.h"

namespace gorvel::b3dx::d3d {
namespace {

constexpr size_t ClipListBytes = 1024;

// The visible parts of the main window, in screen coordinates.
struct ClipList {
    RGNDATAHEADER header;
    // As many rectangles as fit behind the header: (1024 - 32) / 16 = 62.
    RECT rectangles[(ClipListBytes - sizeof(RGNDATAHEADER)) / sizeof(RECT)];
};

void endScene(B3DRenderer& renderer) {
    // Clears the flag while reading it, so a second call does nothing. EndScene is an error
    // without a scene that has begun.
    if (!std::exchange(renderer.isInScene, false)) return;
    logAt(Level::Operations, "Ending current scene\n");
    succeeded(renderer.device->EndScene());
}

// The scene must end first, since that is what submits its remaining drawing; only then is there
// something to wait for on the back buffer.
void finish(B3DRenderer& renderer) {
    endScene(renderer);
    waitForBlits(renderer.backBuffer.get());
}

void setClipperAttached(DirectDrawObjects& objects, bool isWanted) {
    if (objects.isClipperAttached == isWanted) return;
    const HRESULT result = objects.primary->SetClipper(isWanted ? objects.clipper.get() : nullptr);
    // The flag follows the surface, not the wish: after a failure it keeps its old value, and
    // present reads it again to learn what really happened. It belongs to the shared objects
    // because the primary surface does.
    if (SUCCEEDED(result)) {
        objects.isClipperAttached = isWanted;
    } else {
        logAt(Level::FailedCalls, "WARNING: Failed to %s clipper (errCode=%lX)\n",
              isWanted ? "attach" : "detach", result);
    }
}

// With the client area's origin at (100, 50), the screen rectangle from (110, 60) to (310, 210)
// becomes x 10, y 10, width 200, height 150.
Area clientAreaOf(const RECT& onScreen) {
    const POINT origin = clientOrigin();
    return {onScreen.left - origin.x, onScreen.top - origin.y, onScreen.right - onScreen.left,
            onScreen.bottom - onScreen.top};
}

RECT rectangleOf(const Area& area, int32_t offsetX, int32_t offsetY) {
    const int32_t left = area.x + offsetX;
    const int32_t top = area.y + offsetY;
    return {left, top, left + area.width, top + area.height};
}

// The part is in client coordinates. With the buffer at (10, 20), the client origin at (100, 50)
// and a part of 200 by 100 at (30, 40), the source runs from (20, 20) to (220, 120) and the
// destination from (130, 90) to (330, 190).
bool copyToScreen(const B3DRenderer& renderer, const Area& part) {
    const DirectDrawObjects& objects = *renderer.objects;
    const POINT origin = clientOrigin();
    RECT source = rectangleOf(part, -renderer.buffer.x, -renderer.buffer.y);
    RECT destination = rectangleOf(part, origin.x, origin.y);

    // BltFast refuses a surface with a clipper. If it fails for another reason, the slower Blt
    // below still gets its turn.
    if (!objects.isClipperAttached) {
        const HRESULT result = objects.primary->BltFast(destination.left, destination.top,
                                                        renderer.backBuffer.get(), &source, DDBLTFAST_WAIT);
        if (SUCCEEDED(result)) return true;
        logAt(Level::FailedCalls, "WARNING: IDirectDrawSurface::BltFast() failed (errCode=%lX)\n", result);
    }
    const HRESULT result =
        objects.primary->Blt(&destination, renderer.backBuffer.get(), &source, DDBLT_WAIT, nullptr);
    if (FAILED(result))
        logAt(Level::Errors, "ERROR: Failed to blt to primary surface (errCode=%lX)\n", result);
    return SUCCEEDED(result);
}

// The fast copy works only without a clipper, so while one rectangle is visible we clip to it ourselves.
bool present(const B3DRenderer& renderer) {
    DirectDrawObjects& objects = *renderer.objects;
    ClipList list{};
    // GetClipList reads the room available from this variable and overwrites it, so it must be set
    // before the call.
    DWORD size = sizeof list;
    const HRESULT result = objects.clipper->GetClipList(nullptr, reinterpret_cast<RGNDATA*>(&list), &size);
    const bool isTooComplex = result == DDERR_REGIONTOOSMALL && !objects.isClipperAttached;
    if (!isTooComplex && !succeeded(result)) return false;
    // An empty list means that no part of the window can be seen. There is nothing to copy, and
    // that counts as success.
    if (!isTooComplex && list.header.nCount == 0) return true;

    const bool isOneRectangle = !isTooComplex && list.header.nCount == 1;
    setClipperAttached(objects, !isOneRectangle);
    // The flag is tested again because detaching may have failed. The clipper then still does the
    // clipping, so the whole buffer can be copied.
    if (!isOneRectangle || objects.isClipperAttached) return copyToScreen(renderer, renderer.buffer);
    // The clip list is in screen coordinates but the buffer's area is in client coordinates, so
    // the rectangle is converted before the two are intersected.
    const auto part = visiblePartOf(renderer.buffer, clientAreaOf(list.rectangles[0]));
    return !part || copyToScreen(renderer, *part);
}

}  // namespace

bool d3dFlushRenderer(int32_t handle) {
    B3DRenderer* renderer = d3dRendererFromHandle(handle);
    if (!renderer) return false;
    endScene(*renderer);
    return true;
}

bool d3dFinishRenderer(int32_t handle) {
    B3DRenderer* renderer = d3dRendererFromHandle(handle);
    if (!renderer) return false;
    finish(*renderer);
    return true;
}

bool d3dSwapRendererBuffers(int32_t handle) {
    B3DRenderer* renderer = d3dRendererFromHandle(handle);
    if (!renderer) return false;
    // A scene still open must be ended before its pixels are copied. After a flush the flag is
    // already false, and the swap goes straight to present.
    if (renderer->isInScene) finish(*renderer);
    return present(*renderer);
}

}  // namespace gorvel::b3dx::d3d
