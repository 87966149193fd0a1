// The OpenGL back end: start and shutdown, and the renderers' windows and contexts.
#include "gl_pixel_format.h"
#include "gl_renderer.h"
#include "renderer_table.h"
#include "required_export.h"

namespace gorvel::b3dx {
namespace gl {
namespace {

// Passed to checkForError by this file's functions, since its default names the drawing half.
constexpr const char* SourceName = "gvWin32OpenGL";
constexpr const char* WindowClassName = "Gorvel-OpenGLWindow";

// Points to the variable that holds the handle. It is set by glInitialize and read each time a
// renderer is created.
HWND* mainWindow = nullptr;
RendererTable<B3DRenderer> renderers;
// The renderer whose context is known to be current. A switch is slow, and most operations need none.
const B3DRenderer* currentRenderer = nullptr;

// A switch that fails may leave no context current, or the old one.
bool glMakeRendererCurrent(const B3DRenderer* renderer) {
    // Null is a valid argument, and stands for no current context.
    if (renderer == currentRenderer) return true;
    // Each context keeps its own error flag, so a pending error has to be read before the switch,
    // or it would surface much later.
    if (currentRenderer != nullptr) checkForError(SourceName);
    const bool isDone = renderer ? wglMakeCurrent(renderer->deviceContext->get(), renderer->context.get())
                                 : wglMakeCurrent(nullptr, nullptr);
    // After a failure nothing is taken to be current, so the next operation on a renderer tries
    // the switch again.
    currentRenderer = isDone ? renderer : nullptr;
    return isDone;
}

B3DRenderer* glRendererFromHandle(int32_t handle) { return renderers.find(handle); }

// ---- Windows

// Window coordinates have 16 bits. A larger window can bring the driver down.
bool fitsWindow(const Area& area) { return area.width <= INT16_MAX && area.height <= INT16_MAX; }

// The main window sees the mouse as if the renderer were not there.
void passToParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND parent = GetParent(window);
    // The coordinates are signed and can be negative while the mouse is captured. Without the
    // cast, 0xFFFB would be read as 65531 instead of -5.
    POINT point{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
    MapWindowPoints(window, parent, &point, 1);
    // Posted, not sent, so the child does not wait for the main window to handle it.
    PostMessageA(parent, message, wParam, MAKELPARAM(point.x, point.y));
}

LRESULT CALLBACK glChildWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        // The area only counts as drawn: the image repaints it by swapping.
        PAINTSTRUCT painting;
        // The pair marks the area as valid. Without it, Windows would keep on sending WM_PAINT.
        BeginPaint(window, &painting);
        EndPaint(window, &painting);
        return 1;
    }
    // The range takes in the movements, the presses, releases and double clicks of the buttons,
    // and the wheel.
    if (message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL) {
        passToParent(window, message, wParam, lParam);
        return 1;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

host::Window createChildWindow(HWND parent, const Area& area) {
    // An empty window is the sign of failure, and the caller tests for it.
    if (parent == nullptr || !fitsWindow(area)) return {};
    WNDCLASSA windowClass{};
    // With CS_OWNDC the window has a device context of its own, which the renderer can hold for as
    // long as it lives.
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = glChildWindowProc;
    windowClass.cbWndExtra = sizeof(LONG);
    windowClass.hInstance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE));
    windowClass.lpszClassName = WindowClassName;
    RegisterClassA(&windowClass);  // fails harmlessly from the second time on
    // OpenGL needs both clipping styles in its windows. The position is relative to the parent's
    // client area, as for any child window.
    return host::Window{CreateWindowExA(
        0, WindowClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, area.x, area.y,
        area.width, area.height, parent, nullptr, windowClass.hInstance, nullptr)};
}

// ---- Creation

bool failWith(const char* message) {
    logAt(Level::Errors, "%s\n", message);
    return false;
}

// Each step needs the one before it: the device context belongs to the window, and
// wglCreateContext requires that the pixel format is set. On failure the finished parts stay in
// the renderer, whose members are destroyed in reverse: first the context, then the device
// context, then the window.
bool createWindowAndContext(B3DRenderer& renderer, uint32_t flags) {
    renderer.window = createChildWindow(*mainWindow, renderer.buffer);
    if (!renderer.window) return failWith("Failed to create client window");
    ShowWindow(renderer.window.get(), SW_SHOW);
    UpdateWindow(renderer.window.get());

    HDC deviceContext = renderer.deviceContext.emplace(renderer.window.get()).get();
    if (deviceContext == nullptr) return failWith("Failed to obtain client hdc");
    if (!chooseAndSetPixelFormat(deviceContext, flags)) return false;

    renderer.context.reset(wglCreateContext(deviceContext));
    if (!renderer.context) return failWith("Failed to create opengl context");
    // If this fails, currentRenderer is null, so it does not point to the renderer that the caller
    // is about to discard.
    return glMakeRendererCurrent(&renderer);
}

const char* textOf(GLenum name) {
    const GLubyte* text = glGetString(name);
    // glGetString answers null on an error, which must not reach a %s.
    return text ? reinterpret_cast<const char*>(text) : "";
}

void logDriver() {
    // Spares the queries when their answers would not be logged.
    if (!isLogging(Level::Choices)) return;
    logAt(Level::Choices, "\nOpenGL vendor: %s\n", textOf(GL_VENDOR));
    logAt(Level::Choices, "OpenGL renderer: %s\n", textOf(GL_RENDERER));
    logAt(Level::Choices, "OpenGL version: %s\n", textOf(GL_VERSION));
    logAt(Level::Choices, "OpenGL extensions: %s\n", textOf(GL_EXTENSIONS));
}

void setInitialState() {
    constexpr GLfloat NoLight[4] = {};
    for (const GLenum feature : {GL_LIGHTING, GL_COLOR_MATERIAL, GL_BLEND, GL_ALPHA_TEST}) glDisable(feature);
    // GL_NORMALIZE brings normals back to unit length after the model-view matrix, so that a
    // scaled model is not lit too brightly or too darkly.
    for (const GLenum feature : {GL_DITHER, GL_DEPTH_TEST, GL_NORMALIZE}) glEnable(feature);
    // A fragment as deep as the one already there is drawn. So is one at depth 1, the value to
    // which the buffer is cleared.
    glDepthFunc(GL_LEQUAL);
    glClearDepth(1);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glShadeModel(GL_SMOOTH);
    // OpenGL starts with a faint ambient light of its own. With that at zero, light comes from the
    // lights and materials that are loaded.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, NoLight);
    checkForError(SourceName);
}

// ---- Operations

bool glInitialize() { return findMainWindow(mainWindow); }

void glShutdown() {
    // Must come before the renderers go, since currentRenderer would otherwise point to a
    // destroyed one, and a context would be deleted while still current.
    glMakeRendererCurrent(nullptr);
    renderers.clear();
}

int32_t glCreateRenderer(const Area& buffer, uint32_t flags) {
    if (!areSupported(flags, AllowSoftware | AllowHardware | RequireStencil)) return None;
    const int32_t slot = renderers.lowestFreeSlot();
    if (slot == None) return None;
    logAt(Level::Choices, "---- Initializing OpenGL ----\n\n");

    auto renderer = std::make_unique<B3DRenderer>();
    // Set before the window is made, which takes its position and size from here.
    renderer->buffer = buffer;
    if (!createWindowAndContext(*renderer, flags)) {
        logAt(Level::Errors, "OpenGL initialization failed\n");
        return None;
    }
    logDriver();
    // Moving the pointer leaves the renderer at its address, so currentRenderer remains valid.
    renderers.put(slot, std::move(renderer));
    logAt(Level::Choices, "### Renderer created!\n");
    // Works on the current context, which createWindowAndContext has just made this renderer's.
    setInitialState();
    return slot;
}

bool glDestroyRenderer(int32_t handle) {
    if (!glRendererFromHandle(handle)) return true;
    // Gives up the current context, even if it is another renderer's; the next operation makes its
    // own current again. If that fails, the renderer stays in the table.
    if (!glMakeRendererCurrent(nullptr)) return false;
    renderers.remove(handle);
    return true;
}

bool glSetBufferRect(int32_t handle, const Area& buffer) {
    B3DRenderer* renderer = activate(handle);
    if (!renderer || !fitsWindow(buffer)) return false;
    // With SWP_NOZORDER the null second argument is ignored and the window keeps its place among
    // its siblings.
    SetWindowPos(renderer->window.get(), nullptr, buffer.x, buffer.y, buffer.width, buffer.height,
                 SWP_NOREDRAW | SWP_NOZORDER);
    // glSetViewport and compositing calculate from this rectangle, so it has to match the window.
    // The viewport itself stays until it is set again.
    renderer->buffer = buffer;
    return true;
}

// The three ways in which the image ends a frame.
bool endFrame(int32_t handle, const char* trace, void (*end)(const B3DRenderer&)) {
    const B3DRenderer* renderer = activate(handle);
    if (!renderer) return false;
    logAt(Level::Operations, "%s", trace);
    end(*renderer);
    checkForError(SourceName);
    return true;
}

bool glFinishRenderer(int32_t handle) {
    // Waits until OpenGL has carried out all its commands, whereas glFlush only sends them on
    // their way.
    return endFrame(handle, "### Finishing renderer\n", [](const B3DRenderer&) { glFinish(); });
}

bool glFlushRenderer(int32_t handle) {
    return endFrame(handle, "### Flushing renderer\n", [](const B3DRenderer&) { glFlush(); });
}

bool glSwapRendererBuffers(int32_t handle) {
    return endFrame(handle, "### Swapping renderer buffers\n",
                    [](const B3DRenderer& renderer) { SwapBuffers(renderer.deviceContext->get()); });
}

// OpenGL's pixels are out of BitBlt's reach.
int32_t glGetRendererSurfaceHandle(int32_t) { return None; }
std::optional<Extent> glGetRendererSurfaceExtent(int32_t) { return std::nullopt; }
std::optional<ColorMasks> glGetRendererColorMasks(int32_t) { return std::nullopt; }
int32_t glTextureSurfaceHandle(int32_t, int32_t) { return None; }

}  // namespace

// Null covers both an unknown handle and a context that could not be made current, so a caller
// needs a single test before it calls OpenGL.
B3DRenderer* activate(int32_t handle) {
    B3DRenderer* renderer = glRendererFromHandle(handle);
    return renderer && glMakeRendererCurrent(renderer) ? renderer : nullptr;
}

B3DRenderer* activateOrComplain(int32_t handle) {
    B3DRenderer* renderer = activate(handle);
    if (!renderer) logAt(Level::BadHandles, "ERROR: Invalid renderer specified\n");
    return renderer;
}

std::string nameOfError(GLenum error) {
    switch (error) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    // Codes that are not listed appear as decimal numbers: 1286 gives "error code 1286".
    default: return "error code " + std::to_string(error);
    }
}

bool checkForError(const char* source, int line) {
    // Reading the error also clears it, so it is reported once and is not blamed on a later call.
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) return true;
    logAt(Level::Errors, "ERROR (file %s, line %d): a GL function failed -- %s\n", source, line,
          nameOfError(error).c_str());
    return false;
}

}  // namespace gl

// As an overlay, this back end draws in a window of its own and has no surface to offer. The three
// surface queries therefore answer with nothing, whatever the handle.
const Backend OpenGLBackend{
    .isOverlay = true,
    .initialize = gl::glInitialize,
    .shutdown = gl::glShutdown,
    .createRenderer = gl::glCreateRenderer,
    .destroyRenderer = gl::glDestroyRenderer,
    .setBufferRect = gl::glSetBufferRect,
    .surfaceHandle = gl::glGetRendererSurfaceHandle,
    .surfaceExtent = gl::glGetRendererSurfaceExtent,
    .colorMasks = gl::glGetRendererColorMasks,
    .allocateTexture = gl::glAllocateTexture,
    .destroyTexture = gl::glDestroyTexture,
    .textureDepth = gl::glTextureDepth,
    .textureByteSex = gl::glTextureByteSex,
    .textureSurfaceHandle = gl::glTextureSurfaceHandle,
    .textureColorMasks = gl::glTextureGetColorMasks,
    .uploadTexture = gl::glUploadTexture,
    .compositeTexture = gl::glCompositeTexture,
    .setViewport = gl::glSetViewport,
    .clearDepthBuffer = gl::glClearDepthBuffer,
    .clearViewport = gl::glClearViewport,
    .setTransform = gl::glSetTransform,
    .disableLights = gl::glDisableLights,
    .loadLight = gl::glLoadLight,
    .setMaterial = gl::glSetMaterial,
    .setFog = gl::glSetFog,
    .getIntProperty = gl::glGetIntProperty,
    .setIntProperty = gl::glSetIntProperty,
    .renderVertexBuffer = gl::glRenderVertexBuffer,
    .finish = gl::glFinishRenderer,
    .flush = gl::glFlushRenderer,
    .swapBuffers = gl::glSwapRendererBuffers,
};

}  // namespace gorvel::b3dx
