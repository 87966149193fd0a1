// The OpenGL back end: its record, and what its files ask of each other.
//
// A renderer is a child window of the main window, with a context of its own. Every operation leaves the
// model-view matrix selected, and no error pending.
#pragma once

#include <windows.h>

#include <GL/gl.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "backend.h"
#include "gorvel/win32/resource.h"

namespace gorvel::b3dx::gl {

struct B3DRenderer {
    Area buffer{};
    host::Window window;
    std::optional<host::WindowContext> deviceContext;
    host::UniqueResource<HGLRC, wglDeleteContext> context;

    // Kept from one drawing to the next, for its memory.
    std::vector<int32_t> spareIndices;
};

// The polygon mode comes as two values, of which the first is the front's.
inline GLint integerState(GLenum name) {
    GLint values[2] = {};
    glGetIntegerv(name, values);
    return values[0];
}

inline void setEnabled(GLenum feature, bool isEnabled) { isEnabled ? glEnable(feature) : glDisable(feature); }

// A colour, or a point or direction with its w.
using Floats = std::array<GLfloat, 4>;

inline Floats floatsOf(const Color& color) { return {color.red, color.green, color.blue, color.alpha}; }
inline Floats floatsOf(const Vector3& vector, float w) { return {vector.x, vector.y, vector.z, w}; }

// ---- gvWin32OpenGL.cpp: windows and contexts

// The renderer, with its context made current. Null if the handle is invalid or the context refuses.
B3DRenderer* activate(int32_t handle);
// The same, for the operations that log an invalid renderer.
B3DRenderer* activateOrComplain(int32_t handle);

std::string nameOfError(GLenum error);

// Logs the pending error, if there is one, with the caller's line. Answers whether there was none. The
// drawing half reports under one name.
bool checkForError(const char* source = "gvOpenGLRenderer", int line = __builtin_LINE());

// ---- gl_textures.cpp

int32_t glAllocateTexture(int32_t handle, const Extent& extent);
bool glDestroyTexture(int32_t handle, int32_t texture);
int32_t glTextureDepth(int32_t handle, int32_t texture);
int32_t glTextureByteSex(int32_t handle);
std::optional<ColorMasks> glTextureGetColorMasks(int32_t handle, int32_t texture);
bool glUploadTexture(int32_t handle, int32_t texture, const Extent& extent, std::span<const uint32_t> pixels);
bool glCompositeTexture(int32_t handle, int32_t texture, const Area& area, bool isTranslucent);

// ---- gl_lights.cpp

bool glDisableLights(int32_t handle);
bool glLoadLight(int32_t handle, int32_t index, const B3DLight* light);
bool glSetMaterial(int32_t handle, const B3DMaterial* material);

// ---- gvOpenGLRenderer.cpp: state and drawing

bool glSetViewport(int32_t handle, const Area& viewport);
bool glClearDepthBuffer(int32_t handle);
bool glClearViewport(int32_t handle, uint32_t color);
bool glSetTransform(int32_t handle, const Matrix* modelView, const Matrix* projection);
bool glSetFog(int32_t handle, const Fog& fog);
int32_t glGetIntProperty(int32_t handle, Property property);
bool glSetIntProperty(int32_t handle, Property property, int32_t value);
bool glRenderVertexBuffer(int32_t handle, const VertexBuffer& buffer);

}  // namespace gorvel::b3dx::gl
