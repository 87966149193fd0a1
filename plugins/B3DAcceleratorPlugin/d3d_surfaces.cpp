// Direct3D's back buffers and textures, as surfaces that SurfacePlugin knows.
#include <map>

#include "d3d_renderer.h"
#include "required_export.h"

namespace gorvel::b3dx::d3d {
namespace {

// SurfacePlugin's functions. They are null until findSurfaceFunctions succeeds, and nothing here
// tests them, so that call must come before any surface is registered or looked up.
struct Registry {
    SurfaceFunctions::Register* add = nullptr;
    SurfaceFunctions::Unregister* remove = nullptr;
    SurfaceFunctions::Find* find = nullptr;
};

// A texture may outlive the renderer that made it.
struct Texture {
    // Declared first and so destroyed last: the DirectDraw objects stay alive until the surface
    // made from them has been released, even if the renderer is long gone.
    std::shared_ptr<DirectDrawObjects> objects;
    ComPointer<IDirectDrawSurface7> surface{};
    SurfaceRegistration registration{};
};

Registry registry;
// Owns the textures, under the handles that SurfacePlugin gave them. Erasing an entry first
// unregisters the surface and then releases it.
std::map<int32_t, Texture> textures;

// ---- The callbacks

IDirectDrawSurface7* surfaceOf(SurfaceId id) { return reinterpret_cast<IDirectDrawSurface7*>(id); }

// Drivers differ in the flags that they accept, so we try from the most considerate to none at all.
HRESULT d3dLockSurfaceMemory(IDirectDrawSurface7* surface, DDSURFACEDESC2& description, bool wantsWarnings) {
    // DDLOCK_SURFACEMEMORYPTR is zero in DirectDraw, so it shows up only in the logged names, and
    // the last two attempts pass the same flags. DDLOCK_NOSYSLOCK asks DirectDraw not to hold its
    // system-wide lock while the surface is locked.
    constexpr FlagName Attempts[] = {
        {DDLOCK_NOSYSLOCK | DDLOCK_WAIT, "DDLOCK_NOSYSLOCK | DDLOCK_SURFACEMEMORYPTR | DDLOCK_WAIT"},
        {DDLOCK_WAIT, "DDLOCK_SURFACEMEMORYPTR | DDLOCK_WAIT"},
        {DDLOCK_WAIT, "DDLOCK_WAIT"}};
    for (const auto& [flags, name] : Attempts) {
        const HRESULT result = surface->Lock(nullptr, &description, flags, nullptr);
        if (SUCCEEDED(result)) return DD_OK;
        if (wantsWarnings)
            logAt(Level::Choices, "WARNING: Failed to lock surface using %s (errCode=%lX)\n", name, result);
    }
    // The last attempt has no DDLOCK_WAIT and would fail at once on a surface still being drawn
    // to, so the waiting is done beforehand.
    waitForBlits(surface);
    const HRESULT result = surface->Lock(nullptr, &description, 0, nullptr);
    if (FAILED(result)) logAt(Level::Errors, "ERROR: Failed to lock surface using (errCode=%lX)\n", result);
    return result;
}

Extent extentOf(const DDSURFACEDESC2& description) {
    return {static_cast<int32_t>(description.dwWidth), static_cast<int32_t>(description.dwHeight),
            static_cast<int32_t>(description.ddpfPixelFormat.dwRGBBitCount)};
}

// Answers 1 for success and 0 for failure, as d3dUnlockSurface does. After a failure the caller's
// variables are untouched.
int d3dGetSurfaceFormat(SurfaceId id, int32_t* width, int32_t* height, int32_t* depth,
                        int32_t* mostSignificantFirst) {
    // DirectDraw rejects a description whose dwSize is not filled in; sizedRecord sees to that.
    auto description = sizedRecord<DDSURFACEDESC2>();
    if (const HRESULT result = surfaceOf(id)->GetSurfaceDesc(&description); FAILED(result)) {
        logAt(Level::Errors,
              "ERROR: Failed to obtain surface descriptor (d3dGetSurfaceFormat) (errCode=%lX)\n", result);
        return 0;
    }
    const Extent extent = extentOf(description);
    *width = extent.width;
    *height = extent.height;
    *depth = extent.depth;
    *mostSignificantFirst = 0;
    return 1;
}

// Ignores the area asked for and locks the whole surface, so the address is that of its first row.
// The pitch is the distance in bytes between rows and may exceed the pixels' own: 100 pixels of 32
// bits take 400 bytes, but rows may lie 512 apart. Each successful lock needs an unlock.
void* d3dLockSurface(SurfaceId id, int32_t* pitch, int32_t, int32_t, int32_t, int32_t) {
    auto description = sizedRecord<DDSURFACEDESC2>();
    if (FAILED(d3dLockSurfaceMemory(surfaceOf(id), description, false))) return nullptr;
    *pitch = description.lPitch;
    return description.lpSurface;
}

int d3dUnlockSurface(SurfaceId id, int32_t, int32_t, int32_t, int32_t) {
    // Null stands for the whole surface, to match the null rectangle in the lock.
    const HRESULT result = surfaceOf(id)->Unlock(nullptr);
    if (SUCCEEDED(result)) return 1;
    logAt(Level::Errors, "ERROR: Failed to unlock surface (d3dUnlockSurface) (errCode=%lX)\n", result);
    return 0;
}

// These surfaces are shown only by a swap.
int d3dShowSurface(SurfaceId, int32_t, int32_t, int32_t, int32_t) { return 0; }

// The two tables are alike: it is by their addresses that the registry tells textures from back buffers.
const SurfaceCallbacks d3dTextureCallbacks{SurfaceMajorVersion, SurfaceMinorVersion, d3dGetSurfaceFormat,
                                           d3dLockSurface,      d3dUnlockSurface,    d3dShowSurface};
// Must stay a copy. A reference would have the same address as the texture table, and findSurface
// could no longer tell the two kinds apart.
const SurfaceCallbacks d3dTargetCallbacks = d3dTextureCallbacks;

// ---- Registered surfaces

SurfaceRegistration registerSurface(IDirectDrawSurface7* surface, const SurfaceCallbacks& kind) {
    int32_t handle = None;
    // The condition runs before either branch, so the handle is read after the registry has
    // written it. If registering fails, the result holds None and owns nothing.
    return SurfaceRegistration{registry.add(reinterpret_cast<SurfaceId>(surface), &kind, &handle) ? handle
                                                                                                  : None};
}

// Null for an unknown handle, and also for a handle of the other kind: a back buffer's handle does
// not pass for a texture.
IDirectDrawSurface7* findSurface(int32_t handle, const SurfaceCallbacks& kind) {
    SurfaceId id = 0;
    return registry.find(handle, &kind, &id) ? surfaceOf(id) : nullptr;
}

std::optional<DDSURFACEDESC2> describe(IDirectDrawSurface7* surface) {
    auto description = sizedRecord<DDSURFACEDESC2>();
    // Accepts null, so that callers can pass on what findSurface returns without testing it first.
    if (surface == nullptr || !succeeded(surface->GetSurfaceDesc(&description))) return std::nullopt;
    return description;
}

std::optional<DDSURFACEDESC2> d3dGetRenderTargetDesc(int32_t handle) {
    const B3DRenderer* renderer = d3dRendererFromHandle(handle);
    if (!renderer) return std::nullopt;
    IDirectDrawSurface7* surface = findSurface(renderer->registration.get(), d3dTargetCallbacks);
    // Describes the surface only if the registry still links the renderer's handle with its own
    // back buffer.
    return surface == renderer->backBuffer.get() ? describe(surface) : std::nullopt;
}

std::optional<ColorMasks> masksIn(const std::optional<DDSURFACEDESC2>& description) {
    if (!description) return std::nullopt;
    return masksOf(description->ddpfPixelFormat);
}

DDSURFACEDESC2 describeTexture(const Extent& extent, const DDPIXELFORMAT& format, bool isForHardware) {
    auto description = sizedRecord<DDSURFACEDESC2>();
    // DDSD_TEXTURESTAGE declares the stage field valid. The record was zeroed, so the field names
    // stage 0, the one that TextureStage stands for.
    description.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
    description.dwWidth = extent.width;
    description.dwHeight = extent.height;
    description.ddpfPixelFormat = format;
    // DirectDraw does not allow managed textures to ask for system memory too, so exactly one of
    // the two is requested: management for a hardware device, system memory for a software one.
    description.ddsCaps.dwCaps = DDSCAPS_TEXTURE | (isForHardware ? 0 : DDSCAPS_SYSTEMMEMORY);
    description.ddsCaps.dwCaps2 = isForHardware ? DDSCAPS2_TEXTUREMANAGE : 0;
    return description;
}

void warnOfUnknownTexture(Level level, int32_t texture) {
    logAt(level, "WARNING: Texture (%d) not registered\n", texture);
}

}  // namespace

bool findSurfaceFunctions() {
    // Stops at the first function that cannot be found, which leaves the later ones null.
    return findRequiredExport(registry.add, "ioRegisterSurface", SurfaceModuleName) &&
           findRequiredExport(registry.remove, "ioUnregisterSurface", SurfaceModuleName) &&
           findRequiredExport(registry.find, "ioFindSurface", SurfaceModuleName);
}

SurfaceRegistration registerBackBuffer(IDirectDrawSurface7* surface) {
    return registerSurface(surface, d3dTargetCallbacks);
}

// SurfaceRegistration calls this when it gives up its handle, so there is no need to call it by
// hand for a surface that has one.
void unregisterSurface(int32_t handle) { registry.remove(handle); }

void waitForBlits(IDirectDrawSurface7* surface) {
    // This starting value makes the loop ask at least once. It polls without sleeping, and any
    // other answer ends it, errors included, so a lost surface cannot hold it up forever.
    HRESULT result = DDERR_WASSTILLDRAWING;
    while (result == DDERR_WASSTILLDRAWING) result = surface->GetBltStatus(DDGBS_ISBLTDONE);
    if (FAILED(result))
        logAt(Level::Choices, "WARNING: Blt not completed on surface (errCode=%lX)\n", result);
}

// ---- Back buffers

int32_t d3dGetRendererSurfaceHandle(int32_t handle) {
    const B3DRenderer* renderer = d3dRendererFromHandle(handle);
    return renderer ? renderer->registration.get() : None;
}

std::optional<Extent> d3dGetRendererSurfaceExtent(int32_t handle) {
    const auto description = d3dGetRenderTargetDesc(handle);
    if (!description) return std::nullopt;
    return extentOf(*description);
}

std::optional<ColorMasks> d3dGetRendererColorMasks(int32_t handle) {
    return masksIn(d3dGetRenderTargetDesc(handle));
}

// ---- Textures

// The depth that is asked for plays no part.
int32_t d3dAllocateTexture(int32_t handle, const Extent& extent) {
    const B3DRenderer* renderer = d3dRendererFromHandle(handle);
    if (!renderer || !isTextureSize(extent)) return None;
    traceNewTexture(extent);
    const auto format = renderer->textureFormats.preferred();
    if (!format) return None;

    // Owns what is created from here on: each early return below releases the surface, and the
    // registration if there is one.
    Texture texture{renderer->objects};
    auto description = describeTexture(extent, *format, isHardware(renderer->description));
    // The surface comes from the renderer's own DirectDraw object; textureForDrawing later
    // compares the two sets to see whether they match.
    if (!succeeded(texture.objects->directDraw->CreateSurface(&description, texture.surface.put(), nullptr)))
        return None;
    texture.registration = registerSurface(texture.surface.get(), d3dTextureCallbacks);
    if (!texture.registration) {
        logAt(Level::Errors, "ERROR: Failed to register texture\n");
        return None;
    }
    // Read before the move, after which the local registration can no longer be relied on for the
    // handle.
    const int32_t registered = texture.registration.get();
    // If the handle is already a key, try_emplace leaves the older entry in place and does not
    // move from its argument. The new texture is then dropped with the local variable, and the
    // answer is None.
    return textures.try_emplace(registered, std::move(texture)).second ? registered : None;
}

bool d3dDestroyTexture(int32_t handle, int32_t texture) {
    const B3DRenderer* renderer = d3dRendererFromHandle(handle);
    if (!renderer || !findSurface(texture, d3dTextureCallbacks)) return false;
    // The device keeps a reference to the texture it draws with, which would hold the surface in
    // memory after the entry is gone. The stage is cleared whichever texture is bound.
    succeeded(renderer->device->SetTexture(TextureStage, nullptr));
    textures.erase(texture);
    return true;
}

void releaseAllTextures() { textures.clear(); }

IDirectDrawSurface7* textureForDrawing(const B3DRenderer& renderer, int32_t texture) {
    const auto found = textures.find(texture);
    // Looks in the map and not in the registry, because only the entry knows which DirectDraw
    // objects the surface belongs to.
    if (found != textures.end() && found->second.objects == renderer.objects)
        return found->second.surface.get();
    warnOfUnknownTexture(Level::BadHandles, texture);
    return nullptr;
}

// Works without a renderer, so it also answers for a texture whose renderer is gone. The result is
// the bits per pixel of the real surface, which may differ from the depth asked for at creation.
int32_t d3dTextureDepth(int32_t, int32_t texture) {
    const auto description = describe(findSurface(texture, d3dTextureCallbacks));
    return description ? extentOf(*description).depth : None;
}

int32_t d3dTextureSurfaceHandle(int32_t, int32_t texture) {
    // A texture's handle is its surface's handle, so there is nothing to convert, only to check.
    if (findSurface(texture, d3dTextureCallbacks)) return texture;
    warnOfUnknownTexture(Level::Choices, texture);
    return None;
}

std::optional<ColorMasks> d3dTextureGetColorMasks(int32_t, int32_t texture) {
    return masksIn(describe(findSurface(texture, d3dTextureCallbacks)));
}

}  // namespace gorvel::b3dx::d3d
