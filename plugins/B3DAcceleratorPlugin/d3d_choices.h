// The Direct3D back end's decisions, as functions of what the driver reports.
#pragma once

#include <windows.h>

#include <d3d.h>
#include <ddraw.h>

#include <array>
#include <optional>

#include "backend.h"

namespace gorvel::b3dx::d3d {

// The pixel depths, in bits, of the displays and textures that we can work with.
constexpr DWORD HighColor = 16;
constexpr DWORD TrueColor = 32;

// ---- Devices

// The device's render-depth bit for a display of that depth; 0 if we cannot draw on it.
DWORD displayDepthBitOf(DWORD bitsPerPixel);

inline bool isHardware(const D3DDEVICEDESC7& device) {
    return (device.dwDevCaps & D3DDEVCAPS_HWRASTERIZATION) != 0;
}

// The last suitable hardware device wins, else the last suitable software one. `chosen` may be null.
bool replacesDevice(const D3DDEVICEDESC7& candidate, const D3DDEVICEDESC7* chosen, DWORD displayDepthBit,
                    uint32_t flags);

// 16 bits are preferred, then the deepest. Of equals, the first stays.
bool replacesZBufferFormat(const DDPIXELFORMAT& candidate, const std::optional<DDPIXELFORMAT>& chosen);

// ---- Texture formats

inline ColorMasks masksOf(const DDPIXELFORMAT& format) {
    return {format.dwRBitMask, format.dwGBitMask, format.dwBBitMask, format.dwRGBAlphaBitMask};
}

enum class TextureSlot { Palette8, Rgb555, Argb1555, Argb4444, Rgb888, Argb8888, Count };

struct TextureFit {
    TextureSlot slot;
    bool isPerfect;
};

// The best that a device has offered for each slot.
class TextureFormats {
public:
    // A perfect fit replaces what the slot holds; a lesser one is taken only into an empty slot. Answers
    // where the format went.
    std::optional<TextureFit> offer(const DDPIXELFORMAT& format);

    const std::optional<DDPIXELFORMAT>& operator[](TextureSlot slot) const {
        return slots_[static_cast<size_t>(slot)];
    }

    // The format in which textures are made.
    std::optional<DDPIXELFORMAT> preferred() const;

private:
    std::array<std::optional<DDPIXELFORMAT>, static_cast<size_t>(TextureSlot::Count)> slots_;
};

// ---- Presentation

// The part of a buffer that lies within the visible area, if any does.
std::optional<Area> visiblePartOf(const Area& buffer, const Area& visible);

}  // namespace gorvel::b3dx::d3d
