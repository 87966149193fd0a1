// OpenGL's textures. A handle is the texture's name in its renderer's context.
#include "gl_renderer.h"
#include "log.h"

namespace gorvel::b3dx::gl {
namespace {

// The bytes of a pixel word are red, green, blue and alpha, in the order of memory.
constexpr int32_t TextureDepth = 32;
// Read as a little-endian word, the first byte in memory is the lowest, so an opaque pure red
// pixel is 0xFF0000FF.
constexpr ColorMasks TextureMasks{0xFF, 0xFF00, 0xFF0000, 0xFF000000};
constexpr GLint ComponentCount = 4;

// The default argument is evaluated at each call, so it fetches and clears the error that the step
// before it left. A caller may pass an error of its own to report a step that it did not take.
bool stepSucceeded(const char* function, GLenum error = glGetError()) {
    if (error == GL_NO_ERROR) return true;
    logAt(Level::Errors, "ERROR (glAllocateTexture): %s() failed -- %s\n", function,
          nameOfError(error).c_str());
    return false;
}

// On failure the name may already exist, and the caller has to delete it. It is still 0 if
// glGenTextures gave nothing.
bool defineTexture(GLuint& name, const Extent& extent) {
    glGenTextures(1, &name);
    if (!stepSucceeded("glGenTextures")) return false;
    logAt(Level::Operations, "Allocated texture id = %u\n", name);
    glBindTexture(GL_TEXTURE_2D, name);
    if (!stepSucceeded("glBindTexture")) return false;

    // The default minifying filter wants mipmaps. With level 0 alone the texture would count as
    // incomplete, and would not be applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (!stepSucceeded("glTexParameter")) return false;

    // Some drivers crash on a size that they should refuse.
    if (std::max(extent.width, extent.height) > integerState(GL_MAX_TEXTURE_SIZE))
        return stepSucceeded("glTexImage2D", GL_INVALID_VALUE);
    // The null pointer reserves the storage without filling it. glUploadTexture supplies the
    // pixels later.
    glTexImage2D(GL_TEXTURE_2D, 0, ComponentCount, extent.width, extent.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    return stepSucceeded("glTexImage2D");
}

// One unit becomes one pixel, counted from the buffer's top left corner. The viewport stays as it is set
// here.
void pushPixelCoordinates(const Area& buffer) {
    // Expects the model-view matrix to be selected, and leaves the projection matrix selected,
    // which popPixelCoordinates relies on.
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    constexpr double ClipSpace = 2;  // from -1 to 1
    glViewport(0, 0, buffer.width, buffer.height);
    // The translation, though called last, applies to a point first. In a buffer of 640 by 480,
    // (0, 0) moves to (-320, -240) and scales to (-1, 1), the top left corner; (640, 480) ends at
    // (1, -1).
    glScaled(ClipSpace / buffer.width, -ClipSpace / buffer.height, 1);
    glTranslated(-buffer.width / ClipSpace, -buffer.height / ClipSpace, 0);
}

void popPixelCoordinates() {
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void setCompositingState(bool isTranslucent) {
    glShadeModel(GL_FLAT);
    glEnable(GL_TEXTURE_2D);
    for (const GLenum feature :
         {GL_COLOR_MATERIAL, GL_DITHER, GL_LIGHTING, GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE})
        glDisable(feature);
    glDepthMask(GL_FALSE);
    // Under GL_MODULATE the texture is multiplied by this colour, so white leaves its pixels as
    // they are.
    glColor4f(1, 1, 1, 1);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    if (isTranslucent) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
}

void drawWholeTexture(const Area& area) {
    // The texture's first row has t = 0 and lands on area.y, the upper edge, since y runs
    // downwards here. An area of 100 by 50 at (10, 20) reaches from (10, 20) to (110, 70).
    constexpr std::array<double, 2> Corners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    logAt(Level::Operations, "glRecti(%d, %d, %d, %d)\n", area.x, area.y, area.width, area.height);
    glBegin(GL_QUADS);
    for (const auto& [s, t] : Corners) {
        glTexCoord2d(s, t);
        glVertex2d(area.x + s * area.width, area.y + t * area.height);
    }
    glEnd();
}

}  // namespace

// The depth that is asked for plays no part.
int32_t glAllocateTexture(int32_t handle, const Extent& extent) {
    if (!activateOrComplain(handle) || !isTextureSize(extent)) return None;
    traceNewTexture(extent);
    GLuint name = 0;
    if (!defineTexture(name, extent)) {
        // OpenGL ignores the name 0, so this also serves when no name was made.
        glDeleteTextures(1, &name);
        return None;
    }
    logAt(Level::Operations, "\tid = %u\n", name);
    return static_cast<int32_t>(name);
}

bool glDestroyTexture(int32_t handle, int32_t texture) {
    const auto name = static_cast<GLuint>(texture);
    // The activation must come first, since glIsTexture asks the current context. Name 0 is not a
    // texture, so it is refused here too.
    if (!activateOrComplain(handle) || !glIsTexture(name)) return false;
    logAt(Level::Operations, "### Destroying texture (id = %d)\n", texture);
    glDeleteTextures(1, &name);
    checkForError();
    return true;
}

// The texture's handle is not looked at, since all textures are defined with the same format.
int32_t glTextureDepth(int32_t handle, int32_t) { return activate(handle) ? TextureDepth : None; }
int32_t glTextureByteSex(int32_t handle) { return activate(handle) ? 0 : None; }

std::optional<ColorMasks> glTextureGetColorMasks(int32_t handle, int32_t) {
    if (!activate(handle)) return std::nullopt;
    return TextureMasks;
}

// Row by row, so that a picture taller than the texture still gives the rows that fit.
bool glUploadTexture(int32_t handle, int32_t texture, const Extent& extent,
                     std::span<const uint32_t> pixels) {
    if (!activateOrComplain(handle) || extent.depth != TextureDepth || !glIsTexture(texture)) return false;
    logAt(Level::Operations, "### Uploading texture (w = %d, h = %d, d = %d, id = %d)\n", extent.width,
          extent.height, extent.depth, texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The loop ends at an empty span, so the number of pixels must be a multiple of a width above
    // zero. Twelve pixels at width 4 fill rows 0, 1 and 2.
    for (GLint y = 0; !pixels.empty(); ++y, pixels = pixels.subspan(extent.width))
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, extent.width, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    checkForError();
    return true;
}

bool glCompositeTexture(int32_t handle, int32_t texture, const Area& area, bool isTranslucent) {
    const B3DRenderer* renderer = activateOrComplain(handle);
    if (!renderer || !glIsTexture(texture)) return false;
    logAt(Level::Operations, "glCompositeTexture(%d, %d, %d, %d)\n", area.x, area.y, area.width, area.height);

    pushPixelCoordinates(renderer->buffer);
    // Saved after the matrix mode has become projection, so glPopAttrib brings that mode back, and
    // popPixelCoordinates then pops the right stack first.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    setCompositingState(isTranslucent);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The area shares the coordinates of the buffer's rectangle, while drawing counts from the
    // buffer's corner. With the buffer at x = 100, an area at x = 120 is drawn at 20.
    drawWholeTexture({area.x - renderer->buffer.x, area.y - renderer->buffer.y, area.width, area.height});
    glPopAttrib();
    glShadeModel(GL_SMOOTH);
    popPixelCoordinates();
    checkForError();
    return true;
}

}  // namespace gorvel::b3dx::gl
