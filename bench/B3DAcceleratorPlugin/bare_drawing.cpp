// bare_drawing (Direct3D | OpenGL) <cells>: draws the mesh with nothing but the API's own calls, and prints
// how many microseconds the quickest batch took.
#include <windows.h>

#include <GL/gl.h>
#include <d3d.h>
#include <ddraw.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "bench/B3DAcceleratorPlugin/mesh.h"

namespace gorvel::bench {
namespace {

using namespace std::chrono;

// Draws the shared mesh through Direct3D 7 or OpenGL in a window of its own. main picks the API,
// and timeDirect3D or timeOpenGL sets up a device and hands timeDrawings two closures, one that
// draws the mesh once and one that waits for the results. Only those closures are timed.
constexpr int Stride = VertexWords * sizeof(float);
// A vertex is 16 floats, 64 bytes, and its normal follows the three floats of the position, at
// byte 12.
constexpr int NormalWord = 3;

// Nothing catches this exception, so a failed call ends the program before a time is printed.
void check(bool isDone) {
    if (!isDone) throw std::runtime_error{"a call failed"};
}

// finish runs inside the timed part, because the APIs may queue drawings and return early. The
// minimum is kept in the clock's own units and cut to whole microseconds only at the end.
microseconds timeDrawings(const Mesh& mesh, auto draw, auto finish) {
    auto best = steady_clock::duration::max();
    for (int batch = 0; batch < BatchCount; ++batch) {
        const auto start = steady_clock::now();
        for (int count = 0; count < mesh.drawings; ++count) draw();
        finish();
        best = std::min(best, steady_clock::now() - start);
    }
    return duration_cast<microseconds>(best);
}

IDirectDrawSurface7* newSurface(IDirectDraw7* directDraw, DWORD kind) {
    DDSURFACEDESC2 description{};
    // DirectDraw recognises the structure's version by this size and refuses the call without it.
    description.dwSize = sizeof description;
    description.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    description.dwWidth = description.dwHeight = BufferSize;
    description.ddsCaps.dwCaps = kind | DDSCAPS_VIDEOMEMORY;
    // A depth buffer must state its pixel format; here all 16 bits hold depth.
    if (kind == DDSCAPS_ZBUFFER) {
        description.dwFlags |= DDSD_PIXELFORMAT;
        description.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        description.ddpfPixelFormat.dwFlags = DDPF_ZBUFFER;
        description.ddpfPixelFormat.dwZBufferBitDepth = 16;
        description.ddpfPixelFormat.dwZBitMask = 0xFFFF;
    }
    IDirectDrawSurface7* surface = nullptr;
    check(SUCCEEDED(directDraw->CreateSurface(&description, &surface, nullptr)));
    return surface;
}

// The mesh is not const because the strided data takes plain void pointers into its vertices.
microseconds timeDirect3D(HWND window, Mesh& mesh) {
    IDirectDraw7* directDraw = nullptr;
    IDirect3D7* direct3D = nullptr;
    IDirect3DDevice7* device = nullptr;
    check(SUCCEEDED(
        DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&directDraw), IID_IDirectDraw7, nullptr)));
    // DDSCL_FPUPRESERVE keeps Direct3D from leaving the floating-point unit in single precision.
    directDraw->SetCooperativeLevel(window, DDSCL_NORMAL | DDSCL_FPUPRESERVE);
    check(SUCCEEDED(directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&direct3D))));
    IDirectDrawSurface7* target = newSurface(directDraw, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
    // The depth buffer is attached before the device is created, since the device takes up the one
    // it finds on its target.
    target->AddAttachedSurface(newSurface(directDraw, DDSCAPS_ZBUFFER));
    check(SUCCEEDED(direct3D->CreateDevice(IID_IDirect3DTnLHalDevice, target, &device)));
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    for (const auto state :
         {D3DRENDERSTATE_ZENABLE, D3DRENDERSTATE_DITHERENABLE, D3DRENDERSTATE_NORMALIZENORMALS})
        device->SetRenderState(state, TRUE);
    // Depth is cleared once, to the far end. The mesh lies at one depth, and Direct3D's default
    // comparison accepts equal values, so later drawings over the same place still pass.
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1, 0);

    std::vector<WORD> indices;
    // The mesh counts vertices from 1 and Direct3D from 0. With 32 cells there are 33 * 33 = 1089
    // vertices, well within a WORD.
    for (const int32_t index : mesh.indices) indices.push_back(index - 1);
    D3DDRAWPRIMITIVESTRIDEDDATA data{};
    data.position = {mesh.vertices.data(), Stride};
    data.normal = {&mesh.vertices[NormalWord], Stride};
    // The states are set again for every drawing, so their cost is part of the figure.
    const auto draw = [&] {
        for (const auto source :
             {D3DRENDERSTATE_AMBIENTMATERIALSOURCE, D3DRENDERSTATE_DIFFUSEMATERIALSOURCE,
              D3DRENDERSTATE_SPECULARMATERIALSOURCE, D3DRENDERSTATE_EMISSIVEMATERIALSOURCE})
            device->SetRenderState(source, D3DMCS_MATERIAL);
        device->SetRenderState(D3DRENDERSTATE_COLORVERTEX, FALSE);
        device->SetRenderState(D3DRENDERSTATE_LOCALVIEWER, FALSE);
        device->SetTexture(0, nullptr);
        check(SUCCEEDED(device->DrawIndexedPrimitiveStrided(D3DPT_TRIANGLELIST, D3DFVF_XYZ | D3DFVF_NORMAL,
                                                            &data, mesh.vertexCount(), indices.data(),
                                                            indices.size(), 0)));
    };
    // Drawing needs an open scene. Each finish closes the scene and opens the next, so every batch
    // starts inside one.
    device->BeginScene();
    return timeDrawings(mesh, draw, [&] {
        device->EndScene();
        DDSURFACEDESC2 description{};
        description.dwSize = sizeof description;
        // Locking the target waits until the drawing into it is done, which brings that work into
        // the batch's time.
        check(SUCCEEDED(target->Lock(nullptr, &description, DDLOCK_WAIT, nullptr)));
        target->Unlock(nullptr);
        device->BeginScene();
    });
}

microseconds timeOpenGL(HWND window, const Mesh& mesh) {
    const HDC deviceContext = GetDC(window);
    PIXELFORMATDESCRIPTOR format{};
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.cColorBits = 32;
    format.cDepthBits = 16;
    // ChoosePixelFormat gives 0 on failure, which SetPixelFormat then refuses, so one check covers
    // both. The format has to be set before the context is created.
    check(SetPixelFormat(deviceContext, ChoosePixelFormat(deviceContext, &format), &format));
    check(wglMakeCurrent(deviceContext, wglCreateContext(deviceContext)));
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_NORMALIZE);
    // The default, GL_LESS, would reject every drawing after the first, since all have the same
    // depth.
    glDepthFunc(GL_LEQUAL);
    glClear(GL_DEPTH_BUFFER_BIT);

    std::vector<GLuint> indices;
    for (const int32_t index : mesh.indices) indices.push_back(index - 1);
    const auto draw = [&] {
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_FALSE);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
        glDisable(GL_TEXTURE_2D);
        // The array pointers refer to the mesh's own memory, which must stay in place until the
        // drawing is done.
        glNormalPointer(GL_FLOAT, Stride, &mesh.vertices[NormalWord]);
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_FLOAT, Stride, mesh.vertices.data());
        glEnableClientState(GL_VERTEX_ARRAY);
        glDrawElements(GL_TRIANGLES, indices.size(), GL_UNSIGNED_INT, indices.data());
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        check(glGetError() == GL_NO_ERROR);
    };
    return timeDrawings(mesh, draw, glFinish);
}

}  // namespace
}  // namespace gorvel::bench

int main(int count, char** arguments) {
    using namespace gorvel::bench;
    check(count == 3);
    Mesh mesh{std::stoi(arguments[2])};
    const HWND window = CreateWindowA("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, BufferSize, BufferSize,
                                      nullptr, nullptr, nullptr, nullptr);
    // Any other word selects Direct3D.
    const bool isOpenGL = std::string{arguments[1]} == "OpenGL";
    const auto time = isOpenGL ? timeOpenGL(window, mesh) : timeDirect3D(window, mesh);
    // The benchmark reads this number and divides it by a million and by the drawings in a batch.
    // With 8 cells a batch has 40, so 2000 would mean 50 microseconds for each drawing.
    std::printf("%d\n", static_cast<int>(time.count()));
}
