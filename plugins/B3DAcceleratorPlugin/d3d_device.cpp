// Setting DirectDraw up, and giving a renderer its buffers and its Direct3D device.
#include <string>

#include "d3d_renderer.h"
#include "log.h"

namespace gorvel::b3dx::d3d {
namespace {

// ---- The DirectDraw objects. Each is kept only once it is ready for use.

template <class Interface>
bool isPresent(const ComPointer<Interface>& object, const char* action) {
    // Callers ask this after the call itself has succeeded, so that a null pointer behind a good
    // result code also counts as a failure.
    if (!object) logAt(Level::Errors, "ERROR: Could not %s\n", action);
    return static_cast<bool>(object);
}

// Works on a local pointer and hands it over only after the last step. If a step fails,
// `objects.directDraw` stays empty, and the next `d3dInitPrimarySurface` starts again from the
// creation instead of using a half-prepared object.
bool createDirectDraw(DirectDrawObjects& objects, HWND mainWindow) {
    ComPointer<IDirectDraw7> directDraw;
    logAt(Level::Operations, "[Creating DDraw object]\n");
    if (!succeeded(CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectDraw7,
                                    directDraw.putUntyped())) ||
        !isPresent(directDraw, "create IDirectDraw7"))
        return false;
    logAt(Level::Operations, "[Initializing DDraw object]\n");
    // An object made by CoCreateInstance has to be initialized before its other methods will work.
    // Null stands for the active display driver.
    if (!succeeded(directDraw->Initialize(nullptr))) return false;
    logAt(Level::Operations, "[Setting cooperation level]\n");
    // DDSCL_NORMAL leaves the screen shared with other windows. DDSCL_FPUPRESERVE keeps Direct3D
    // from leaving the floating-point unit in single precision, which would spoil double
    // arithmetic elsewhere in the process.
    if (!succeeded(directDraw->SetCooperativeLevel(mainWindow, DDSCL_NORMAL | DDSCL_FPUPRESERVE)))
        return false;
    objects.directDraw = std::move(directDraw);
    return true;
}

bool queryDirect3D(DirectDrawObjects& objects) {
    logAt(Level::Operations, "[Querying for IDirect3D7]\n");
    return succeeded(objects.directDraw->QueryInterface(IID_IDirect3D7, objects.direct3D.putUntyped())) &&
           isPresent(objects.direct3D, "retrieve IDirect3D7");
}

bool createPrimarySurface(DirectDrawObjects& objects) {
    logAt(Level::Operations, "[Creating primary surface]\n");
    auto description = sizedRecord<DDSURFACEDESC2>();
    // Only the capabilities are given: the primary surface is the screen itself and takes its size
    // and format from the display mode.
    description.dwFlags = DDSD_CAPS;
    description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    return succeeded(objects.directDraw->CreateSurface(&description, objects.primary.put(), nullptr)) &&
           isPresent(objects.primary, "create primary surface");
}

// Needs the primary surface. The clipper follows the main window, so that what is blitted to the
// screen stays within the window's visible part. It is stored, and marked as attached, only after
// the surface has accepted it.
bool createClipper(DirectDrawObjects& objects, HWND mainWindow) {
    ComPointer<IDirectDrawClipper> clipper;
    logAt(Level::Operations, "[Creating clipper]\n");
    if (!succeeded(objects.directDraw->CreateClipper(0, clipper.put(), nullptr))) return false;
    if (!isPresent(clipper, "create clipper")) return false;
    if (!succeeded(clipper->SetHWnd(0, mainWindow))) return false;
    if (!succeeded(objects.primary->SetClipper(clipper.get()))) return false;
    objects.clipper = std::move(clipper);
    objects.isClipperAttached = true;
    return true;
}

// ---- What the driver offers, for the log

void d3dLogVideoMemory(IDirectDraw7* directDraw) {
    // The queries below serve the log alone, so they are skipped when nobody would read them.
    if (!isLogging(Level::Choices)) return;
    constexpr FlagName Kinds[] = {
        {DDSCAPS_VIDEOMEMORY, "Video"}, {DDSCAPS_TEXTURE, "Texture"}, {DDSCAPS_ZBUFFER, "Z-Buffer"}};
    for (const auto& [kind, name] : Kinds) {
        DDSCAPS2 capabilities{};
        capabilities.dwCaps = kind;
        DWORD total = 0;
        DWORD unused = 0;
        // The answer is not needed: if the driver refuses, both amounts stay 0 and are logged so.
        succeeded(directDraw->GetAvailableVidMem(&capabilities, &total, &unused));
        logAt(Level::Choices, "%s memory: %lu (available total) %lu (available free)\n", name, total, unused);
    }
}

std::string namesOfDepths(DWORD depths) {
    return namesOf(depths, {{DDBD_1, "1 "},
                            {DDBD_2, "2 "},
                            {DDBD_4, "4 "},
                            {DDBD_8, "8 "},
                            {DDBD_16, "16 "},
                            {DDBD_24, "24 "},
                            {DDBD_32, "32 "}});
}

std::string namesOfComparisons(DWORD comparisons) {
    return namesOf(comparisons, {{D3DPCMPCAPS_NEVER, "NEVER "},
                                 {D3DPCMPCAPS_LESS, "LESS "},
                                 {D3DPCMPCAPS_EQUAL, "EQUAL "},
                                 {D3DPCMPCAPS_LESSEQUAL, "LESSEQUAL "},
                                 {D3DPCMPCAPS_GREATER, "GREATER "},
                                 {D3DPCMPCAPS_NOTEQUAL, "NOTEQUAL "},
                                 {D3DPCMPCAPS_GREATEREQUAL, "GREATEREQUAL "},
                                 {D3DPCMPCAPS_ALWAYS, "ALWAYS "}});
}

// A capability that the log names, and the bit that offers it among the triangle capabilities.
struct Capability {
    const char* name;
    // A pointer to a member, because the bits are spread over several fields of the record;
    // `logDevice` applies it to the triangle capabilities of the device at hand.
    DWORD D3DPRIMCAPS::*field;
    DWORD bit;
};

// For the log only. Whether a device is taken is decided by `replacesDevice`, so an entry added
// here changes no choice.
constexpr Capability LoggedCapabilities[] = {
    {"Gouraud shading (RGB)", &D3DPRIMCAPS::dwShadeCaps, D3DPSHADECAPS_COLORGOURAUDRGB},
    {"Texture perspective correction", &D3DPRIMCAPS::dwTextureCaps, D3DPTEXTURECAPS_PERSPECTIVE},
    {"Bilinear texture interpolation", &D3DPRIMCAPS::dwTextureFilterCaps, D3DPTFILTERCAPS_LINEAR},
    {"Dithering", &D3DPRIMCAPS::dwRasterCaps, D3DPRASTERCAPS_DITHER},
    {"Range based fog", &D3DPRIMCAPS::dwRasterCaps, D3DPRASTERCAPS_FOGRANGE},
    {"Pixel based fog", &D3DPRIMCAPS::dwRasterCaps, D3DPRASTERCAPS_FOGTABLE},
    {"Vertex based fog", &D3DPRIMCAPS::dwRasterCaps, D3DPRASTERCAPS_FOGVERTEX},
    {"W-Buffering", &D3DPRIMCAPS::dwRasterCaps, D3DPRASTERCAPS_WBUFFER},
    {"W-based fog", &D3DPRIMCAPS::dwRasterCaps, D3DPRASTERCAPS_WFOG},
    {"Z-based fog", &D3DPRIMCAPS::dwRasterCaps, D3DPRASTERCAPS_ZFOG},
    {"Flat fog", &D3DPRIMCAPS::dwShadeCaps, D3DPSHADECAPS_FOGFLAT},
    {"Gouraud fog", &D3DPRIMCAPS::dwShadeCaps, D3DPSHADECAPS_FOGGOURAUD},
    {"Phong fog", &D3DPRIMCAPS::dwShadeCaps, D3DPSHADECAPS_FOGPHONG},
};

const char* yesOrNo(bool isOffered) { return isOffered ? "YES" : "NO"; }

void logDevice(const char* text, const char* name, const D3DDEVICEDESC7& device) {
    // Leaves early because the lists of names below are built as strings before `logAt` could
    // discard them.
    if (!isLogging(Level::Choices)) return;
    const D3DPRIMCAPS& triangles = device.dpcTriCaps;
    logAt(Level::Choices, "\n#### Checking new device\n");
    logAt(Level::Choices, "Device name: %s\n", name);
    logAt(Level::Choices, "Device description: %s\n", text);
    logAt(Level::Choices, "Hardware accelerated: %s\n", yesOrNo(isHardware(device)));
    logAt(Level::Choices, "Available render depths: %s\n",
          namesOfDepths(device.dwDeviceRenderBitDepth).c_str());
    logAt(Level::Choices, "Available Z-buffer depths: %s\n",
          namesOfDepths(device.dwDeviceZBufferBitDepth).c_str());
    logAt(Level::Choices, "Z-buffer tests: %s\n", namesOfComparisons(triangles.dwZCmpCaps).c_str());
    for (const auto& [capability, field, bit] : LoggedCapabilities)
        logAt(Level::Choices, "%s: %s\n", capability, yesOrNo((triangles.*field & bit) != 0));
}

void logTextureFormat(const DDPIXELFORMAT& format, const std::optional<TextureFit>& fit) {
    // In the order of TextureSlot, whose value is the index. The first is blank because palette
    // formats take the branch below; a new slot needs its name at the same position.
    constexpr const char* SlotNames[] = {"", "0x5x5x5", "1x5x5x5", "4x4x4x4", "0x8x8x8", "8x8x8x8"};
    if (fit && fit->slot == TextureSlot::Palette8) {
        logAt(Level::Choices, "\nTexture: 8bit palette indexed\n");
    } else if ((format.dwFlags & DDPF_RGB) &&
               (format.dwRGBBitCount == HighColor || format.dwRGBBitCount == TrueColor)) {
        const auto [red, green, blue, alpha] = masksOf(format);
        logAt(Level::Choices, "\nTexture: %lubit RGB\n", format.dwRGBBitCount);
        logAt(Level::Choices, "Red mask: %x\nGreen mask: %x\nBlue mask: %x\nAlpha mask: %x\n", red, green,
              blue, alpha);
        // Without a fit the masks are still logged, but no note follows: the format suited no
        // slot, or was a lesser one for a slot already filled.
        if (fit) {
            logAt(Level::Choices, "[Note: %s %s texture format]\n", fit->isPerfect ? "Perfect" : "Lousy",
                  SlotNames[static_cast<size_t>(fit->slot)]);
        }
    }
}

// ---- Choosing

struct DeviceSearch {
    // This bit and the flags are set before the enumeration and only read during it.
    DWORD displayDepthBit;
    uint32_t flags;
    // Empty until a suitable device turns up. The record and both names are copies, since the
    // driver's pointers are only good during the callback.
    std::optional<D3DDEVICEDESC7> chosen{};
    std::string name{};
    std::string text{};
};

// Called once for each device, with the DeviceSearch as its context. The three results are
// replaced together, so the names in the log belong to the device that is used.
HRESULT CALLBACK d3dEnumDeviceCallback(char* text, char* name, D3DDEVICEDESC7* device, void* context) {
    auto& search = *static_cast<DeviceSearch*>(context);
    logDevice(text, name, *device);
    if (replacesDevice(*device, search.chosen ? &*search.chosen : nullptr, search.displayDepthBit,
                       search.flags)) {
        search.chosen = *device;
        search.name = name;
        search.text = text;
    }
    // The enumeration goes on even after a hardware device was found, because a later one takes
    // its place.
    return D3DENUMRET_OK;
}

HRESULT CALLBACK d3dEnumZBufferCallback(DDPIXELFORMAT* format, void* context) {
    // The context is the optional that `d3dCreateDevice` passes in; it is still empty at the first
    // format.
    auto& chosen = *static_cast<std::optional<DDPIXELFORMAT>*>(context);
    logAt(Level::Choices, "### New Z-Buffer format:\nflags: %lx\ndepth: %lu\n", format->dwFlags,
          format->dwZBufferBitDepth);
    if (replacesZBufferFormat(*format, chosen)) chosen = *format;
    return D3DENUMRET_OK;
}

HRESULT CALLBACK d3dEnumTextureFormatCallback(DDPIXELFORMAT* format, void* context) {
    // The offer is made first, as an argument, so the log can tell what became of the format.
    logTextureFormat(*format, static_cast<TextureFormats*>(context)->offer(*format));
    return D3DENUMRET_OK;
}

// 0 if the display is of no use.
DWORD readDisplayDepthBit(IDirectDraw7* directDraw) {
    // The caller cannot tell the two failures apart, an unreadable mode and an unsupported depth;
    // only the log does. At 24 bits per pixel, for example, `displayDepthBitOf` gives 0 and the
    // device choice ends there.
    auto mode = sizedRecord<DDSURFACEDESC2>();
    if (const HRESULT result = directDraw->GetDisplayMode(&mode); FAILED(result)) {
        logAt(Level::Errors, "ERROR: Failed to get current display mode (errCode=%lX)\n", result);
        return 0;
    }
    const DWORD depth = mode.ddpfPixelFormat.dwRGBBitCount;
    logAt(Level::Choices, "Current display width: %lu\n", mode.dwWidth);
    logAt(Level::Choices, "Current display height: %lu\n", mode.dwHeight);
    logAt(Level::Choices, "Current display depth: %lu\n", depth);
    const DWORD bit = displayDepthBitOf(depth);
    if (bit == 0) logAt(Level::Errors, "ERROR: Display depth %lu is not supported\n", depth);
    return bit;
}

bool chooseDevice(B3DRenderer& renderer) {
    const DirectDrawObjects& objects = *renderer.objects;
    // The display's depth comes first, since a device is suitable only if it can render at that
    // depth.
    DeviceSearch search{readDisplayDepthBit(objects.directDraw.get()), renderer.flags};
    if (search.displayDepthBit == 0) return false;
    d3dLogVideoMemory(objects.directDraw.get());
    // The outcome is judged by `search.chosen`: an enumeration that fails before it offers
    // anything suitable leaves it empty.
    succeeded(objects.direct3D->EnumDevices(d3dEnumDeviceCallback, &search));
    if (!search.chosen) return false;
    logAt(Level::Choices, "### Using %s\n(%s)\n", search.name.c_str(), search.text.c_str());
    // Must be set before the buffers are made: the GUID for the following calls, the memory for
    // the Z-buffer and later the fog capabilities are all read from here.
    renderer.description = *search.chosen;
    return true;
}

// ---- Creating

DDSURFACEDESC2 describeBuffer(const B3DRenderer& renderer, DWORD capabilities) {
    auto description = sizedRecord<DDSURFACEDESC2>();
    // These flags tell DirectDraw which fields are filled in. Whoever sets a further field must
    // add its flag, as `createZBuffer` does for the pixel format.
    description.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    description.dwWidth = renderer.buffer.width;
    description.dwHeight = renderer.buffer.height;
    description.ddsCaps.dwCaps = capabilities;
    return description;
}

bool createBackBuffer(B3DRenderer& renderer) {
    // DDSCAPS_3DDEVICE makes the surface usable as a render target. Unlike the Z-buffer, it has no
    // second try in system memory, so a lack of video memory ends the creation here.
    auto description =
        describeBuffer(renderer, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY);
    return succeeded(
        renderer.objects->directDraw->CreateSurface(&description, renderer.backBuffer.put(), nullptr));
}

bool createZBuffer(B3DRenderer& renderer, const DDPIXELFORMAT& format) {
    // Each try starts from a fresh description that differs only in the kind of memory.
    const auto createIn = [&](DWORD memory) {
        auto description = describeBuffer(renderer, DDSCAPS_ZBUFFER | memory);
        description.dwFlags |= DDSD_PIXELFORMAT;
        description.ddpfPixelFormat = format;
        return renderer.objects->directDraw->CreateSurface(&description, renderer.zBuffer.put(), nullptr);
    };
    // A hardware device wants its Z-buffer in video memory, while a software one has to reach it
    // from the processor.
    const HRESULT result =
        createIn(isHardware(renderer.description) ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY);
    if (FAILED(result)) {
        logAt(Level::FailedCalls, "WARNING: Failed to create VRAM z-buffer (errCode=%lX)\n", result);
        if (!succeeded(createIn(DDSCAPS_SYSTEMMEMORY))) return false;
    }
    // Has to happen before the device is created, because the device takes its depth buffer from
    // what is attached to its render target at that moment.
    return succeeded(renderer.backBuffer->AddAttachedSurface(renderer.zBuffer.get()));
}

// What every new device starts with; refusals are passed over. Normals are renormalized because a
// scaling model-view matrix would change their length and with it the brightness. Linear filtering
// relies on `isSuitable` having asked for it.
void setInitialState(IDirect3DDevice7* device) {
    succeeded(device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE));
    succeeded(device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE));
    succeeded(device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE));
    succeeded(device->SetRenderState(D3DRENDERSTATE_NORMALIZENORMALS, TRUE));
    succeeded(device->SetTextureStageState(TextureStage, D3DTSS_MINFILTER, D3DTFN_LINEAR));
    succeeded(device->SetTextureStageState(TextureStage, D3DTSS_MAGFILTER, D3DTFG_LINEAR));
}

}  // namespace

// May be called again at any time: each step is skipped if its object exists, and the first
// failure stops the rest. Objects made before the failure are kept, so the next call resumes
// there. The order matters, since each later step uses what an earlier one made.
bool d3dInitPrimarySurface(DirectDrawObjects& objects, HWND mainWindow) {
    logAt(Level::Operations, "[Initializing primary surface]\n");
    return (objects.directDraw || createDirectDraw(objects, mainWindow)) &&
           (objects.direct3D || queryDirect3D(objects)) &&
           (objects.primary || createPrimarySurface(objects)) &&
           (objects.clipper || createClipper(objects, mainWindow));
}

// Answers Refused only when both buffers were made and the device itself was turned down; every
// earlier failure is Failed. Buffers created before a failure stay in the renderer.
DeviceOutcome d3dCreateDevice(B3DRenderer& renderer) {
    if (!chooseDevice(renderer)) return DeviceOutcome::Failed;
    IDirect3D7* direct3D = renderer.objects->direct3D.get();
    // A reference into the renderer's own description, so that must not change while the GUID is
    // in use.
    const GUID& guid = renderer.description.deviceGUID;

    std::optional<DDPIXELFORMAT> zFormat;
    // A successful enumeration that offers no format at all counts as a failure too.
    if (!succeeded(direct3D->EnumZBufferFormats(guid, d3dEnumZBufferCallback, &zFormat)) || !zFormat)
        return DeviceOutcome::Failed;
    if (!createBackBuffer(renderer) || !createZBuffer(renderer, *zFormat)) return DeviceOutcome::Failed;
    if (!succeeded(direct3D->CreateDevice(guid, renderer.backBuffer.get(), renderer.device.put())))
        return DeviceOutcome::Refused;

    // Only a finished device can list its texture formats. A failure is not fatal here: the slots
    // that were not filled stay empty, and `preferred` may then have nothing to give.
    succeeded(renderer.device->EnumTextureFormats(d3dEnumTextureFormatCallback, &renderer.textureFormats));
    setInitialState(renderer.device.get());
    return DeviceOutcome::Created;
}

}  // namespace gorvel::b3dx::d3d
