// The Direct3D 7 back end: start and shutdown, following the main window, and the lives of renderers.
#include "d3d_renderer.h"
#include "gorvel/win32/window.h"
#include "renderer_table.h"
#include "required_export.h"

namespace gorvel::b3dx {
namespace d3d {
namespace {

// All of this back end's files report under one name.
constexpr const char* SourceName = "gvWin32D3D";

// The hook stays in the host's chain for the rest of the run, since others may have joined it after us.
struct WindowWatch {
    // Points to the variable that holds the window's handle, which is read again at each use.
    // findMainWindow must have set it before the hook runs.
    HWND* mainWindow = nullptr;
    // The top left corner of the main window's client area, in screen coordinates.
    POINT clientOrigin{};
    bool isHooked = false;
    // Null if the host had no hook before ours.
    host::MessageHook previousHook = nullptr;
};

WindowWatch watch;
bool isComInitialised = false;
std::shared_ptr<DirectDrawObjects> sharedObjects;
RendererTable<B3DRenderer> renderers;

void noteWindowPosition() {
    // ClientToScreen converts the point in place, so it has to start as (0, 0). With a client area
    // at (200, 100), a second call without the reset would give (400, 200).
    watch.clientOrigin = {};
    ClientToScreen(*watch.mainWindow, &watch.clientOrigin);
}

int d3dWindowMessageHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The previous hook runs first and its answer is passed on, so this one does not claim a
    // message for itself. Because it can still run after a shutdown, it touches the watch alone,
    // not the renderers.
    const int answer = watch.previousHook ? watch.previousHook(window, message, wParam, lParam) : 0;
    if (window == *watch.mainWindow && message == WM_WINDOWPOSCHANGED) noteWindowPosition();
    return answer;
}

bool installHook() {
    host::MessageHook* hook = nullptr;
    if (!findRequiredExport(hook, "preMessageHook", "")) return false;
    // A second start must not hook again: the former hook would then be our own, or one that leads
    // back to it, and the calls would never end.
    if (!std::exchange(watch.isHooked, true)) watch.previousHook = std::exchange(*hook, d3dWindowMessageHook);
    // The window may not move for a long time, so the first position is taken without waiting for
    // a message.
    noteWindowPosition();
    return true;
}

// The order matters: renderers go before the objects they were made from, and COM closes last,
// when this back end's objects have been released. It also cleans up after a start that failed
// halfway, and may run twice, since the flag is cleared as it is read.
void d3dShutdown() {
    renderers.clear();
    releaseAllTextures();
    sharedObjects.reset();
    if (std::exchange(isComInitialised, false)) CoUninitialize();
}

bool d3dInitialize() {
    // CoInitialize also succeeds when COM was already running on this thread, and that success
    // needs its CoUninitialize too.
    isComInitialised = SUCCEEDED(CoInitialize(nullptr));
    if (!isComInitialised) {
        logAt(Level::Errors, "ERROR: Failed to CoInitialize\n");
        return false;
    }
    // installHook reads the main window's position, so the window must be found before it.
    if (findMainWindow(watch.mainWindow) && findSurfaceFunctions() && installHook()) {
        sharedObjects = std::make_shared<DirectDrawObjects>();
        return true;
    }
    d3dShutdown();
    return false;
}

// Some drivers give each DirectDraw object one device only. There, further renderers get objects of their
// own.
std::unique_ptr<B3DRenderer> newRenderer(const Area& buffer, uint32_t flags) {
    std::unique_ptr<B3DRenderer> renderer;
    // Each attempt starts with a fresh renderer, which replaces whatever a refused attempt had
    // built.
    const auto createOn = [&](const std::shared_ptr<DirectDrawObjects>& objects) {
        renderer = std::make_unique<B3DRenderer>();
        renderer->buffer = buffer;
        renderer->flags = flags;
        renderer->objects = objects;
        if (!d3dInitPrimarySurface(*objects, *watch.mainWindow)) return DeviceOutcome::Failed;
        return d3dCreateDevice(*renderer);
    };
    const auto usesSharedObjects = [](const B3DRenderer& other) { return other.objects == sharedObjects; };

    DeviceOutcome outcome = createOn(sharedObjects);
    // A second attempt makes sense only if another renderer already uses the shared objects.
    // Otherwise sharing was not the cause, and new objects would be refused as well.
    if (outcome == DeviceOutcome::Refused && renderers.hasAny(usesSharedObjects))
        outcome = createOn(std::make_shared<DirectDrawObjects>());
    return outcome == DeviceOutcome::Created ? std::move(renderer) : nullptr;
}

int32_t d3dCreateRenderer(const Area& buffer, uint32_t flags) {
    if (!areSupported(flags, AllowSoftware | AllowHardware)) return None;
    logAt(Level::Choices, "---- Initializing D3D ----\n");
    const int32_t slot = renderers.lowestFreeSlot();
    // Checked before anything is created, so a full table costs no device.
    if (slot == None) return None;

    auto renderer = newRenderer(buffer, flags);
    if (!renderer) return None;
    renderer->registration = registerBackBuffer(renderer->backBuffer.get());
    if (!renderer->registration) {
        logAt(Level::Errors, "ERROR: Failed to register rendering target\n");
        // The renderer is not in the table yet, so returning destroys it along with its device.
        return None;
    }
    renderers.put(slot, std::move(renderer));
    return slot;
}

bool d3dDestroyRenderer(int32_t handle) {
    // A handle that names no renderer counts as already destroyed, and the answer is true either
    // way.
    if (d3dRendererFromHandle(handle)) renderers.remove(handle);
    return true;
}

// The buffers keep their size for life.
bool d3dSetBufferRect(int32_t handle, const Area& buffer) {
    B3DRenderer* renderer = d3dRendererFromHandle(handle);
    // Only the position may change; another width or height is refused and leaves the record
    // alone.
    if (!renderer || buffer.width != renderer->buffer.width || buffer.height != renderer->buffer.height)
        return false;
    renderer->buffer = buffer;
    return true;
}

int32_t d3dTextureByteSex(int32_t) { return 0; }

// The image does both with BitBlt, on the surfaces themselves.
bool d3dUploadTexture(int32_t, int32_t, const Extent&, std::span<const uint32_t>) { return true; }
bool d3dCompositeTexture(int32_t, int32_t, const Area&, bool) { return true; }

}  // namespace

B3DRenderer::~B3DRenderer() {
    // The device holds a reference to the texture set on it, and this gives it up. There is no
    // device if the creation failed early.
    if (device) succeeded(device->SetTexture(TextureStage, nullptr));
}

// Turns a result into a yes or no, and logs a failure on the way. A caller that can go on
// regardless may ignore the answer, as the destructor does.
bool succeeded(HRESULT result, int line) {
    if (SUCCEEDED(result)) return true;
    logAt(Level::FailedCalls, "Error (%lx) in %s, line %d\n", result, SourceName, line);
    return false;
}

B3DRenderer* d3dRendererFromHandle(int32_t handle) { return renderers.find(handle); }

// Answers from the position that the hook last noted, without asking Windows.
POINT clientOrigin() { return watch.clientOrigin; }

}  // namespace d3d

// The designated initialisers must follow the order in which Backend declares its members.
const Backend Direct3DBackend{
    .isOverlay = false,
    .initialize = d3d::d3dInitialize,
    .shutdown = d3d::d3dShutdown,
    .createRenderer = d3d::d3dCreateRenderer,
    .destroyRenderer = d3d::d3dDestroyRenderer,
    .setBufferRect = d3d::d3dSetBufferRect,
    .surfaceHandle = d3d::d3dGetRendererSurfaceHandle,
    .surfaceExtent = d3d::d3dGetRendererSurfaceExtent,
    .colorMasks = d3d::d3dGetRendererColorMasks,
    .allocateTexture = d3d::d3dAllocateTexture,
    .destroyTexture = d3d::d3dDestroyTexture,
    .textureDepth = d3d::d3dTextureDepth,
    .textureByteSex = d3d::d3dTextureByteSex,
    .textureSurfaceHandle = d3d::d3dTextureSurfaceHandle,
    .textureColorMasks = d3d::d3dTextureGetColorMasks,
    .uploadTexture = d3d::d3dUploadTexture,
    .compositeTexture = d3d::d3dCompositeTexture,
    .setViewport = d3d::d3dSetViewport,
    .clearDepthBuffer = d3d::d3dClearDepthBuffer,
    .clearViewport = d3d::d3dClearViewport,
    .setTransform = d3d::d3dSetTransform,
    .disableLights = d3d::d3dDisableLights,
    .loadLight = d3d::d3dLoadLight,
    .setMaterial = d3d::d3dSetMaterial,
    .setFog = d3d::d3dSetFog,
    .getIntProperty = d3d::d3dGetIntProperty,
    .setIntProperty = d3d::d3dSetIntProperty,
    .renderVertexBuffer = d3d::d3dRenderVertexBuffer,
    .finish = d3d::d3dFinishRenderer,
    .flush = d3d::d3dFlushRenderer,
    .swapBuffers = d3d::d3dSwapRendererBuffers,
};

}  // namespace gorvel::b3dx
