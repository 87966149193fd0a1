// The Direct3D 7 back end: its records, and what its files ask of each other.
//
// A renderer draws into a back buffer off the screen, and a swap copies that to the primary surface. Back
// buffers and textures are registered with SurfacePlugin, so that BitBlt reads and writes their pixels.
#pragma once

#include <memory>
#include <vector>

#include "d3d_choices.h"
#include "gorvel/surface.h"
#include "gorvel/win32/com_pointer.h"

namespace gorvel::b3dx::d3d {

using host::ComPointer;

// Renderers share one set of these wherever the driver allows it. Surfaces of two sets do not mix.
struct DirectDrawObjects {
    ComPointer<IDirectDraw7> directDraw;
    ComPointer<IDirect3D7> direct3D;
    ComPointer<IDirectDrawSurface7> primary;
    ComPointer<IDirectDrawClipper> clipper;
    bool isClipperAttached = false;
};

void unregisterSurface(int32_t handle);

// A handle of SurfacePlugin. It is declared after its surface, so that no dead surface is ever registered.
using SurfaceRegistration = host::UniqueResource<int32_t, unregisterSurface, None>;

struct B3DRenderer {
    ~B3DRenderer();

    Area buffer{};
    uint32_t flags = 0;

    std::shared_ptr<DirectDrawObjects> objects;
    ComPointer<IDirectDrawSurface7> backBuffer;
    ComPointer<IDirectDrawSurface7> zBuffer;
    ComPointer<IDirect3DDevice7> device;
    SurfaceRegistration registration;

    D3DDEVICEDESC7 description{};
    TextureFormats textureFormats;

    int32_t highestLight = None;
    bool isInScene = false;

    // Kept from one drawing to the next, for their memory.
    std::vector<int32_t> spareIndices;
    std::vector<uint16_t> shortIndices;
};

// Renderers draw with one texture at a time, in the first stage.
constexpr DWORD TextureStage = 0;

// A zeroed DirectDraw record that knows its size.
template <class Record>
Record sizedRecord() {
    Record record{};
    record.dwSize = sizeof record;
    return record;
}

// ---- gvWin32D3D.cpp: the renderers' lives

// Logs a call that failed, with the caller's line.
bool succeeded(HRESULT result, int line = __builtin_LINE());

B3DRenderer* d3dRendererFromHandle(int32_t handle);

// Where the main window's client area lies on the screen.
POINT clientOrigin();

// ---- d3d_device.cpp

// Creates those of the objects that are still missing.
bool d3dInitPrimarySurface(DirectDrawObjects& objects, HWND mainWindow);

enum class DeviceOutcome {
    Created,
    Refused,  // all was ready, but Direct3D would not make the device itself
    Failed,
};

// Gives a renderer that has its area, flags and objects its buffers and its device.
DeviceOutcome d3dCreateDevice(B3DRenderer& renderer);

// ---- d3d_surfaces.cpp

bool findSurfaceFunctions();
SurfaceRegistration registerBackBuffer(IDirectDrawSurface7* surface);
void waitForBlits(IDirectDrawSurface7* surface);

// Null unless the handle is that of a texture which this renderer can draw with.
IDirectDrawSurface7* textureForDrawing(const B3DRenderer& renderer, int32_t texture);
void releaseAllTextures();

int32_t d3dGetRendererSurfaceHandle(int32_t handle);
std::optional<Extent> d3dGetRendererSurfaceExtent(int32_t handle);
std::optional<ColorMasks> d3dGetRendererColorMasks(int32_t handle);
int32_t d3dAllocateTexture(int32_t handle, const Extent& extent);
bool d3dDestroyTexture(int32_t handle, int32_t texture);
int32_t d3dTextureDepth(int32_t handle, int32_t texture);
int32_t d3dTextureSurfaceHandle(int32_t handle, int32_t texture);
std::optional<ColorMasks> d3dTextureGetColorMasks(int32_t handle, int32_t texture);

// ---- d3d_drawing.cpp

// These log a failure with the caller's line.
void setState(const B3DRenderer& renderer, D3DRENDERSTATETYPE state, DWORD value,
              int line = __builtin_LINE());
// No matrix is the identity.
void setMatrix(const B3DRenderer& renderer, D3DTRANSFORMSTATETYPE which, const Matrix* matrix);

bool d3dSetViewport(int32_t handle, const Area& viewport);
bool d3dClearDepthBuffer(int32_t handle);
bool d3dClearViewport(int32_t handle, uint32_t color);
bool d3dSetTransform(int32_t handle, const Matrix* modelView, const Matrix* projection);
bool d3dSetFog(int32_t handle, const Fog& fog);
int32_t d3dGetIntProperty(int32_t handle, Property property);
bool d3dSetIntProperty(int32_t handle, Property property, int32_t value);
bool d3dRenderVertexBuffer(int32_t handle, const VertexBuffer& buffer);

// ---- d3d_lights.cpp

bool d3dDisableLights(int32_t handle);
bool d3dLoadLight(int32_t handle, int32_t index, const B3DLight* light);
bool d3dSetMaterial(int32_t handle, const B3DMaterial* material);

// ---- d3d_presentation.cpp

bool d3dFlushRenderer(int32_t handle);
bool d3dFinishRenderer(int32_t handle);
bool d3dSwapRendererBuffers(int32_t handle);

}  // namespace gorvel::b3dx::d3d
