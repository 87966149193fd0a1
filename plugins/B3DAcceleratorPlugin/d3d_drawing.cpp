// Direct3D's render state and drawing.
#include <bit>

#include "d3d_renderer.h"
#include "index_list.h"
#include "log.h"

namespace gorvel::b3dx::d3d {
namespace {

// Used both as the far end of the viewport's depth range and as the value that clears the
// Z-buffer. The two have to agree, or cleared pixels would hide geometry or lie short of it.
constexpr float FarthestDepth = 1;

// The position is the fog's type, so the order is part of the contract with the image; the same
// holds for the tables below.
constexpr std::array<DWORD, 4> FogModes{D3DFOG_NONE, D3DFOG_LINEAR, D3DFOG_EXP, D3DFOG_EXP2};
// From code -1 on.
constexpr std::array<DWORD, 3> CullModes{D3DCULL_CCW, D3DCULL_NONE, D3DCULL_CW};
constexpr std::array<DWORD, 3> FillModes{D3DFILL_SOLID, D3DFILL_WIREFRAME, D3DFILL_POINT};
constexpr std::array<DWORD, 11> BlendFactors{
    D3DBLEND_ZERO,      D3DBLEND_ONE,          D3DBLEND_SRCCOLOR,   D3DBLEND_INVSRCCOLOR,
    D3DBLEND_DESTCOLOR, D3DBLEND_INVDESTCOLOR, D3DBLEND_SRCALPHA,   D3DBLEND_INVSRCALPHA,
    D3DBLEND_DESTALPHA, D3DBLEND_INVDESTALPHA, D3DBLEND_SRCALPHASAT};

// Gives 0 if the device refuses. Neither the culling, the fill nor the blend values include 0, so
// callers that look it up in a table fall back on their default.
DWORD stateOf(const B3DRenderer& renderer, D3DRENDERSTATETYPE state) {
    DWORD value = 0;
    succeeded(renderer.device->GetRenderState(state, &value));
    return value;
}

// Meant for the two factor properties only: whatever is not the source counts as the destination.
D3DRENDERSTATETYPE blendStateOf(Property factor) {
    return factor == Property::SourceFactor ? D3DRENDERSTATE_SRCBLEND : D3DRENDERSTATE_DESTBLEND;
}

// The whole viewport, and the stencil buffer, if any, to 0.
bool clear(int32_t handle, DWORD buffers, D3DCOLOR color) {
    const B3DRenderer* renderer = d3dRendererFromHandle(handle);
    if (!renderer) return false;
    // A refusal by the driver is only logged, so false always means that the handle led to no
    // renderer.
    succeeded(renderer->device->Clear(0, nullptr, buffers, color, FarthestDepth, 0));
    return true;
}

// ---- Vertex buffers

void setLightingState(const B3DRenderer& renderer, uint32_t flags) {
    // A tracked component takes its color from the vertex, an untracked one from the material.
    // With only B3D_VB_TRACK_DIFFUSE set, diffuse reads D3DMCS_COLOR1 and the other three read the
    // material. All are set for each buffer, since the device keeps the states of the one before.
    const auto sourceFor = [flags](uint32_t flag) { return flags & flag ? D3DMCS_COLOR1 : D3DMCS_MATERIAL; };
    setState(renderer, D3DRENDERSTATE_AMBIENTMATERIALSOURCE, sourceFor(B3D_VB_TRACK_AMBIENT));
    setState(renderer, D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, sourceFor(B3D_VB_TRACK_DIFFUSE));
    setState(renderer, D3DRENDERSTATE_SPECULARMATERIALSOURCE, sourceFor(B3D_VB_TRACK_SPECULAR));
    setState(renderer, D3DRENDERSTATE_EMISSIVEMATERIALSOURCE, sourceFor(B3D_VB_TRACK_EMISSION));
    setState(renderer, D3DRENDERSTATE_COLORVERTEX, (flags & TrackingFlags) != 0);
    setState(renderer, D3DRENDERSTATE_LOCALVIEWER, (flags & B3D_VB_LOCAL_VIEWER) != 0);
}

DWORD vertexFormatOf(uint32_t flags) {
    // This format decides which of the pointers from `stridesFrom` are read: without tracking, for
    // example, the vertex colors are left alone.
    return D3DFVF_XYZ | (flags & TrackingFlags ? D3DFVF_DIFFUSE : 0) |
           (flags & B3D_VB_HAS_NORMALS ? D3DFVF_NORMAL : 0) | (flags & B3D_VB_HAS_TEXTURES ? D3DFVF_TEX1 : 0);
}

// The device reads the vertices where they lie.
D3DDRAWPRIMITIVESTRIDEDDATA stridesFrom(const B3DPrimitiveVertex& first) {
    // Each field is reached by stepping a whole vertex at a time from its place in the first one.
    // The cast is there because the structure wants plain pointers; the vertices are only read.
    const auto from = [](const void* field) {
        return D3DDP_PTRSTRIDE{const_cast<void*>(field), sizeof(B3DPrimitiveVertex)};
    };
    D3DDRAWPRIMITIVESTRIDEDDATA data{};
    data.position = from(&first.position);
    data.normal = from(&first.normal);
    data.diffuse = data.specular = from(&first.color);
    // All texture stages get the same coordinates, though D3DFVF_TEX1 has only the first set read.
    std::ranges::fill(data.textureCoords, from(&first.s));
    return data;
}

D3DPRIMITIVETYPE shapeOf(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Points: return D3DPT_POINTLIST;
    case PrimitiveType::Lines:
    case PrimitiveType::IndexedLines: return D3DPT_LINELIST;
    case PrimitiveType::Polygon: return D3DPT_TRIANGLEFAN;
    default: return D3DPT_TRIANGLELIST;
    }
}

// For an indexed type, `renderer.shortIndices` must already hold the list for this very buffer,
// which `d3dRenderVertexBuffer` sees to. An empty list draws nothing and is no error.
void draw(B3DRenderer& renderer, const VertexBuffer& buffer) {
    // An empty span has no first vertex to point at.
    if (buffer.vertices.empty()) return;
    auto data = stridesFrom(buffer.vertices.front());
    const D3DPRIMITIVETYPE shape = shapeOf(buffer.type);
    const DWORD format = vertexFormatOf(buffer.flags);
    const auto count = static_cast<DWORD>(buffer.vertices.size());
    if (!isIndexed(buffer.type)) {
        succeeded(renderer.device->DrawPrimitiveStrided(shape, format, &data, count, 0));
    } else if (auto& list = renderer.shortIndices; !list.empty()) {
        succeeded(renderer.device->DrawIndexedPrimitiveStrided(shape, format, &data, count, list.data(),
                                                               static_cast<DWORD>(list.size()), 0));
    }
}

}  // namespace

void setState(const B3DRenderer& renderer, D3DRENDERSTATETYPE state, DWORD value, int line) {
    succeeded(renderer.device->SetRenderState(state, value), line);
}

void setMatrix(const B3DRenderer& renderer, D3DTRANSFORMSTATETYPE which, const Matrix* matrix) {
    // The transpose fits Direct3D's row vectors: a translation in the last column, at positions 3,
    // 7 and 11, moves to 12, 13 and 14.
    auto transpose = std::bit_cast<D3DMATRIX>(transposeOf(matrix));
    succeeded(renderer.device->SetTransform(which, &transpose));
}

bool d3dSetViewport(int32_t handle, const Area& viewport) {
    const B3DRenderer* renderer = d3dRendererFromHandle(handle);
    if (!renderer) return false;
    traceViewport(viewport);
    // The viewport arrives in the window's coordinates, but the device counts from the buffer's
    // corner: with the buffer at x = 100, a viewport at x = 120 starts at 20.
    D3DVIEWPORT7 inBuffer{.dwX = static_cast<DWORD>(viewport.x - renderer->buffer.x),
                          .dwY = static_cast<DWORD>(viewport.y - renderer->buffer.y),
                          .dwWidth = static_cast<DWORD>(viewport.width),
                          .dwHeight = static_cast<DWORD>(viewport.height),
                          .dvMinZ = 0,
                          .dvMaxZ = FarthestDepth};
    succeeded(renderer->device->SetViewport(&inBuffer));
    return true;
}

// The color is ignored here, because the render target is not among the buffers to clear.
bool d3dClearDepthBuffer(int32_t handle) { return clear(handle, D3DCLEAR_ZBUFFER, 0); }
bool d3dClearViewport(int32_t handle, uint32_t color) { return clear(handle, D3DCLEAR_TARGET, color); }

bool d3dSetTransform(int32_t handle, const Matrix* modelView, const Matrix* projection) {
    const B3DRenderer* renderer = d3dRendererFromHandle(handle);
    if (!renderer) return false;
    logAt(Level::Operations, "### Installing new transformations\n");
    // Model and view come as one matrix, so it goes in as the world transformation, and no
    // separate view matrix is set here.
    setMatrix(*renderer, D3DTRANSFORMSTATE_WORLD, modelView);
    setMatrix(*renderer, D3DTRANSFORMSTATE_PROJECTION, projection);
    return true;
}

bool d3dSetFog(int32_t handle, const Fog& fog) {
    const B3DRenderer* renderer = d3dRendererFromHandle(handle);
    if (!renderer) return false;
    // Everything is switched off first, so that type 0 is done at once and a mode left from the
    // last fog cannot act beside the new one.
    setState(*renderer, D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_NONE);
    setState(*renderer, D3DRENDERSTATE_FOGENABLE, FALSE);
    setState(*renderer, D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_NONE);
    if (fog.type == 0) return true;
    const DWORD offered = renderer->description.dpcTriCaps.dwRasterCaps;
    // Fog is already off at this point and stays off when the device has none to offer.
    if (!(offered & (D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE))) return false;

    setState(*renderer, D3DRENDERSTATE_FOGENABLE, TRUE);
    setState(*renderer, D3DRENDERSTATE_FOGCOLOR, fog.color);
    // Linear fog by the pixel needs distances from the eye, which only w-based fog has.
    const DWORD mode = valueOfCode(FogModes, fog.type).value_or(D3DFOG_NONE);
    // On a device with pixel fog but without w-based fog, type 1 goes to the vertices, while types
    // 2 and 3 are still computed by the pixel.
    if ((offered & D3DPRASTERCAPS_FOGTABLE) && ((offered & D3DPRASTERCAPS_WFOG) || mode != D3DFOG_LINEAR)) {
        setState(*renderer, D3DRENDERSTATE_FOGTABLEMODE, mode);
    } else {
        setState(*renderer, D3DRENDERSTATE_FOGVERTEXMODE, mode);
        if (offered & D3DPRASTERCAPS_FOGRANGE) setState(*renderer, D3DRENDERSTATE_RANGEFOGENABLE, TRUE);
    }
    // Render states are DWORDs, and these three expect the bits of the float. A plain conversion
    // would turn a density of 0.5 into 0.
    setState(*renderer, D3DRENDERSTATE_FOGSTART, std::bit_cast<DWORD>(fog.start));
    setState(*renderer, D3DRENDERSTATE_FOGEND, std::bit_cast<DWORD>(fog.end));
    setState(*renderer, D3DRENDERSTATE_FOGDENSITY, std::bit_cast<DWORD>(fog.density));
    return true;
}

int32_t d3dGetIntProperty(int32_t handle, Property property) {
    const B3DRenderer* renderer = d3dRendererFromHandle(handle);
    if (!renderer) return 0;
    switch (property) {
    case Property::Culling:
        // The table starts at code -1, so a position is one more than its code: D3DCULL_CW at
        // position 2 gives 1. A value that is not found counts as position 1, hence as code 0, no
        // culling.
        return codeOfValue(CullModes, stateOf(*renderer, D3DRENDERSTATE_CULLMODE)).value_or(1) - 1;
    case Property::PolygonMode:
        return codeOfValue(FillModes, stateOf(*renderer, D3DRENDERSTATE_FILLMODE)).value_or(0);
    case Property::PointSize:
    // Sizes other than 1 are never kept: the setter accepts any value and changes nothing.
    case Property::LineWidth: return 1;
    case Property::Blending: return static_cast<int32_t>(stateOf(*renderer, D3DRENDERSTATE_ALPHABLENDENABLE));
    case Property::SourceFactor:
    case Property::DestinationFactor:
        return codeOfValue(BlendFactors, stateOf(*renderer, blendStateOf(property))).value_or(None);
    }
    return 0;
}

// A culling or polygon mode that has no code goes to the device as it is.
bool d3dSetIntProperty(int32_t handle, Property property, int32_t value) {
    const B3DRenderer* renderer = d3dRendererFromHandle(handle);
    if (!renderer) return false;
    switch (property) {
    case Property::Culling:
        // Code -1 becomes position 0, D3DCULL_CCW. A value of 5 would be position 6, beyond the
        // table, so the device is given 5 itself.
        setState(*renderer, D3DRENDERSTATE_CULLMODE, valueOfCode(CullModes, value + 1).value_or(value));
        return true;
    case Property::PolygonMode:
        setState(*renderer, D3DRENDERSTATE_FILLMODE, valueOfCode(FillModes, value).value_or(value));
        return true;
    case Property::PointSize:
    case Property::LineWidth: return true;
    case Property::Blending: setState(*renderer, D3DRENDERSTATE_ALPHABLENDENABLE, value != 0); return true;
    case Property::SourceFactor:
    case Property::DestinationFactor:
        const auto factor = valueOfCode(BlendFactors, value);
        // Unlike the modes above, a factor without a code is refused, and the device keeps its old
        // one.
        if (factor) setState(*renderer, blendStateOf(property), *factor);
        return factor.has_value();
    }
    return false;
}

// The scene stays open until the next flush, finish or swap.
bool d3dRenderVertexBuffer(int32_t handle, const VertexBuffer& buffer) {
    B3DRenderer* renderer = d3dRendererFromHandle(handle);
    if (!renderer) return false;
    if (isIndexed(buffer.type)) {
        // The indices are prepared before the scene is opened, so a list that cannot be built
        // leaves the device untouched. The results go into the renderer's own buffers, which the
        // next indexed call overwrites.
        const auto drawable = drawableIndices(buffer.type, buffer.indices, renderer->spareIndices);
        if (!buildShortIndexList(buffer.type, drawable, renderer->shortIndices)) return false;
    }
    // A scene must not be begun twice, so an open one is reused. The mark is set only after
    // BeginScene has succeeded; from then on refusals are logged, and the answer is true.
    if (!renderer->isInScene && !succeeded(renderer->device->BeginScene())) return false;
    renderer->isInScene = true;

    traceVertexBuffer(buffer);
    setLightingState(*renderer, buffer.flags);
    const bool isTextured = buffer.texture >= 0 && (buffer.flags & B3D_VB_HAS_TEXTURES);
    IDirectDrawSurface7* texture = isTextured ? textureForDrawing(*renderer, buffer.texture) : nullptr;
    // Also called with null, since the texture of the previous buffer would otherwise stay in
    // place and cover this one.
    succeeded(renderer->device->SetTexture(TextureStage, texture));
    draw(*renderer, buffer);
    return true;
}

}  // namespace gorvel::b3dx::d3d
