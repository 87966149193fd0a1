// OpenGL's render state and drawing.
#include <cstddef>

#include "gl_renderer.h"
#include "gorvel/numeric.h"
#include "gorvel/pixel_values.h"
#include "index_list.h"
#include "log.h"

namespace gorvel::b3dx::gl {
namespace {

// From fog type 1 on.
constexpr std::array<GLint, 3> FogModes{GL_LINEAR, GL_EXP, GL_EXP2};
// A code is a position in the table, from 0 on. The same table turns OpenGL's state back into a
// code.
constexpr std::array<GLint, 3> PolygonModes{GL_FILL, GL_LINE, GL_POINT};
constexpr std::array<GLint, 11> BlendFactors{GL_ZERO,
                                             GL_ONE,
                                             GL_SRC_COLOR,
                                             GL_ONE_MINUS_SRC_COLOR,
                                             GL_DST_COLOR,
                                             GL_ONE_MINUS_DST_COLOR,
                                             GL_SRC_ALPHA,
                                             GL_ONE_MINUS_SRC_ALPHA,
                                             GL_DST_ALPHA,
                                             GL_ONE_MINUS_DST_ALPHA,
                                             GL_SRC_ALPHA_SATURATE};

// FullChannel is both mask and divisor, so that an empty channel gives 0 and a full one exactly 1.
Color colorOf(uint32_t argb) {
    const auto level = [argb](int shift) {
        return static_cast<float>(argb >> shift & FullChannel) / static_cast<float>(FullChannel);
    };
    return {level(RedShift), level(GreenShift), level(BlueShift), level(AlphaShift)};
}

// ---- Properties

int32_t valueOf(Property property) {
    // The values are read from OpenGL itself, not from a copy, so the renderer's context must be
    // current.
    switch (property) {
    case Property::Culling:
        if (!glIsEnabled(GL_CULL_FACE)) return 0;
        // Culling has three values: 0 for off, 1 when counter-clockwise faces are the front, -1
        // when clockwise ones are.
        return integerState(GL_FRONT_FACE) == GL_CCW ? 1 : -1;
    case Property::PolygonMode: return codeOfValue(PolygonModes, integerState(GL_POLYGON_MODE)).value_or(0);
    // OpenGL keeps sizes and widths as floats, and rounds them when asked for integers.
    case Property::PointSize: return integerState(GL_POINT_SIZE);
    case Property::LineWidth: return integerState(GL_LINE_WIDTH);
    case Property::Blending: return glIsEnabled(GL_BLEND) ? 1 : 0;
    case Property::SourceFactor: return codeOfValue(BlendFactors, integerState(GL_BLEND_SRC)).value_or(None);
    case Property::DestinationFactor:
        return codeOfValue(BlendFactors, integerState(GL_BLEND_DST)).value_or(None);
    }
    return 0;
}

bool setPolygonMode(int32_t code) {
    const auto mode = valueOfCode(PolygonModes, code);
    // Both faces get the same mode, which is why valueOf can answer with the front's alone. An
    // unknown code leaves the mode as it was.
    if (mode) glPolygonMode(GL_FRONT_AND_BACK, *mode);
    return mode.has_value();
}

bool setBlendFactor(Property which, int32_t code) {
    const auto factor = valueOfCode(BlendFactors, code);
    if (!factor) return false;
    // glBlendFunc sets both factors at once, so the one that is not being changed is read back and
    // passed again. Setting the source to code 6 while the destination is GL_ZERO calls
    // glBlendFunc(GL_SRC_ALPHA, GL_ZERO).
    glBlendFunc(which == Property::SourceFactor ? *factor : integerState(GL_BLEND_SRC),
                which == Property::DestinationFactor ? *factor : integerState(GL_BLEND_DST));
    return true;
}

bool setValueOf(Property property, int32_t value) {
    switch (property) {
    case Property::Culling:
        setEnabled(GL_CULL_FACE, value != 0);
        // Switching culling off keeps the winding that was set. A value other than 0 and 1 selects
        // clockwise, as -1 does.
        if (value != 0) glFrontFace(value == 1 ? GL_CCW : GL_CW);
        return true;
    case Property::PolygonMode: return setPolygonMode(value);
    // OpenGL refuses a size of zero or less and keeps the old one. That shows up in the caller's
    // check for errors, not in this answer; the line width behaves alike.
    case Property::PointSize: glPointSize(static_cast<GLfloat>(value)); return true;
    case Property::LineWidth: glLineWidth(static_cast<GLfloat>(value)); return true;
    case Property::Blending: setEnabled(GL_BLEND, value != 0); return true;
    case Property::SourceFactor:
    case Property::DestinationFactor: return setBlendFactor(property, value);
    }
    return false;
}

// ---- Vertex buffers

// OpenGL can track one of the material's colours, or ambient and diffuse together.
GLenum trackedColorOf(uint32_t flags) {
    // The order of the tests decides when flags compete: diffuse with specular gives GL_DIFFUSE,
    // and specular is not tracked. Emission is what remains, since enableArrays asks only when a
    // tracking flag is set.
    if (flags & B3D_VB_TRACK_DIFFUSE)
        return flags & B3D_VB_TRACK_AMBIENT ? GL_AMBIENT_AND_DIFFUSE : GL_DIFFUSE;
    if (flags & B3D_VB_TRACK_AMBIENT) return GL_AMBIENT;
    return flags & B3D_VB_TRACK_SPECULAR ? GL_SPECULAR : GL_EMISSION;
}

// The arrays begin one vertex early, so that the image's indices, which count from 1, serve as they are.
// OpenGL takes a colour's bytes in the order of memory, which exchanges red and blue.
void enableArrays(const VertexBuffer& buffer) {
    constexpr GLsizei Stride = sizeof(B3DPrimitiveVertex);
    constexpr GLint ColorBytes = sizeof(B3DPrimitiveVertex::color);
    constexpr GLint TextureCoordinates = 2;
    constexpr GLint PositionCoordinates = sizeof(Vector3) / sizeof(float);
    // Computed as an integer, since C++ does not allow a pointer to before the start of an array.
    // Index 1 then gives base + Stride, which is the first vertex.
    const uintptr_t base = reinterpret_cast<uintptr_t>(buffer.vertices.data()) - Stride;
    const auto field = [base](size_t offset) { return reinterpret_cast<const void*>(base + offset); };

    if (buffer.flags & TrackingFlags) {
        // The tracked colour is chosen before tracking is enabled. In the other order, the current
        // colour would at once overwrite whichever material colour was tracked before.
        glColorMaterial(GL_FRONT_AND_BACK, trackedColorOf(buffer.flags));
        glEnable(GL_COLOR_MATERIAL);
        glColorPointer(ColorBytes, GL_UNSIGNED_BYTE, Stride, field(offsetof(B3DPrimitiveVertex, color)));
        glEnableClientState(GL_COLOR_ARRAY);
    }
    // Without the flag the array stays off, and OpenGL uses its current normal for the whole
    // buffer. Texture coordinates work the same way.
    if (buffer.flags & B3D_VB_HAS_NORMALS) {
        glNormalPointer(GL_FLOAT, Stride, field(offsetof(B3DPrimitiveVertex, normal)));
        glEnableClientState(GL_NORMAL_ARRAY);
    }
    if (buffer.flags & B3D_VB_HAS_TEXTURES) {
        glTexCoordPointer(TextureCoordinates, GL_FLOAT, Stride, field(offsetof(B3DPrimitiveVertex, s)));
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    glVertexPointer(PositionCoordinates, GL_FLOAT, Stride, field(offsetof(B3DPrimitiveVertex, position)));
    glEnableClientState(GL_VERTEX_ARRAY);
}

// No array may stay enabled, since the vertices move with the heap.
void disableArrays(uint32_t flags) {
    // The flags must be those that enableArrays saw, or an array would stay enabled with a stale
    // pointer.
    if (flags & TrackingFlags) {
        glDisable(GL_COLOR_MATERIAL);
        glDisableClientState(GL_COLOR_ARRAY);
    }
    if (flags & B3D_VB_HAS_NORMALS) glDisableClientState(GL_NORMAL_ARRAY);
    if (flags & B3D_VB_HAS_TEXTURES) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

GLenum shapeOf(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Points: return GL_POINTS;
    case PrimitiveType::Polygon: return GL_POLYGON;
    case PrimitiveType::IndexedTriangles: return GL_TRIANGLES;
    case PrimitiveType::IndexedQuads: return GL_QUADS;
    // The remaining types are drawn as separate lines, for which OpenGL takes the indices in
    // pairs.
    default: return GL_LINES;
    }
}

void draw(B3DRenderer& renderer, const VertexBuffer& buffer) {
    const GLenum shape = shapeOf(buffer.type);
    if (isIndexed(buffer.type)) {
        // The renderer's spare vector is lent as working memory, and the result may lie in it. It
        // must therefore stay untouched until glDrawElements has returned.
        const auto indices = drawableIndices(buffer.type, buffer.indices, renderer.spareIndices);
        enableArrays(buffer);
        glDrawElements(shape, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
    } else {
        enableArrays(buffer);
        // Starts at 1 because the arrays begin one vertex early. Four vertices are drawn as
        // indices 1 to 4.
        glDrawArrays(shape, 1, static_cast<GLsizei>(buffer.vertices.size()));
    }
    disableArrays(buffer.flags);
}

}  // namespace

bool glSetViewport(int32_t handle, const Area& viewport) {
    const B3DRenderer* renderer = activate(handle);
    if (!renderer) return false;
    const Area& buffer = renderer->buffer;
    const Area inBuffer{viewport.x - buffer.x, viewport.y - buffer.y, viewport.width, viewport.height};
    traceViewport(viewport);
    traceArea(inBuffer);
    // OpenGL counts a viewport's y from the bottom edge. In a buffer 480 high, a viewport 100 high
    // that lies 30 below the top starts at 480 - 100 - 30 = 350.
    const GLint fromBottom = wrappingSubtract(buffer.height - inBuffer.height, inBuffer.y);
    glViewport(inBuffer.x, fromBottom, inBuffer.width, inBuffer.height);
    checkForError();
    return true;
}

bool glClearDepthBuffer(int32_t handle) {
    if (!activate(handle)) return false;
    logAt(Level::Operations, "### Clearing depth buffer\n");
    // glClear obeys the depth mask, so this relies on compositing to restore the mask that it
    // turns off. The depth becomes 1, as setInitialState chose.
    glClear(GL_DEPTH_BUFFER_BIT);
    checkForError();
    return true;
}

// OpenGL clears the whole buffer, whatever the viewport.
bool glClearViewport(int32_t handle, uint32_t color) {
    if (!activate(handle)) return false;
    logAt(Level::Operations, "### Clearing viewport buffer\n");
    const auto [red, green, blue, alpha] = colorOf(color);
    glClearColor(red, green, blue, alpha);
    glClear(GL_COLOR_BUFFER_BIT);
    checkForError();
    return true;
}

bool glSetTransform(int32_t handle, const Matrix* modelView, const Matrix* projection) {
    if (!activate(handle)) return false;
    logAt(Level::Operations, "### Installing new transformations\n");
    // The projection goes first so that the model-view matrix is the one left selected, as
    // pushPixelCoordinates expects. Both are transposed because glLoadMatrixf reads column by
    // column.
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(transposeOf(projection).data());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(transposeOf(modelView).data());
    checkForError();
    return true;
}

bool glSetFog(int32_t handle, const Fog& fog) {
    if (!activate(handle)) return false;
    setEnabled(GL_FOG, fog.type != 0);
    if (fog.type != 0) {
        // Type 2 takes entry 1, GL_EXP. A type beyond the table leaves the mode as it was, but fog
        // is on and gets the other values.
        if (const auto mode = valueOfCode(FogModes, fog.type - 1)) glFogi(GL_FOG_MODE, *mode);
        // The exponential modes use the density, the linear one the start and end. All are set
        // whatever the mode.
        glFogf(GL_FOG_DENSITY, fog.density);
        glFogf(GL_FOG_START, fog.start);
        glFogf(GL_FOG_END, fog.end);
        glFogfv(GL_FOG_COLOR, floatsOf(colorOf(fog.color)).data());
        glHint(GL_FOG_HINT, GL_NICEST);
    }
    checkForError();
    return true;
}

int32_t glGetIntProperty(int32_t handle, Property property) {
    // A bad handle answers 0, which is also a valid value of several properties.
    if (!activate(handle)) return 0;
    const int32_t value = valueOf(property);
    checkForError();
    return value;
}

bool glSetIntProperty(int32_t handle, Property property, int32_t value) {
    // False means a bad handle, an unknown property or a code outside its table. A value that
    // OpenGL itself refuses is logged, and the answer is still true.
    if (!activate(handle) || !setValueOf(property, value)) return false;
    checkForError();
    return true;
}

bool glRenderVertexBuffer(int32_t handle, const VertexBuffer& buffer) {
    B3DRenderer* renderer = activateOrComplain(handle);
    if (!renderer) return false;
    traceVertexBuffer(buffer);
    // The light model and the texture are set anew for each buffer, so nothing carries over from
    // the one before.
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, (buffer.flags & B3D_VB_LOCAL_VIEWER) != 0);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, (buffer.flags & B3D_VB_TWO_SIDED) != 0);
    // A texture of zero or less means none. Texturing must then be switched off, or the texture
    // bound last would be applied.
    setEnabled(GL_TEXTURE_2D, buffer.texture > 0);
    if (buffer.texture > 0) glBindTexture(GL_TEXTURE_2D, buffer.texture);
    draw(*renderer, buffer);
    checkForError();
    return true;
}

}  // namespace gorvel::b3dx::gl
