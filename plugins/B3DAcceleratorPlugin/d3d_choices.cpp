/*
 * Weighs what a driver reports against what has been chosen so far, without calling the driver
 * itself. Devices, Z-buffer formats and texture formats arrive one at a time, so each answer
 * depends on the candidate and on the choice already held, and the order of arrival can decide
 * between equals. A texture format is first sorted into a slot, with a mark for whether its masks
 * are the ideal ones; `offer` then keeps or drops it, and `preferred` picks among the filled
 * slots. Clipping a buffer to the visible area stands apart from these.
 */
#include "d3d_choices.h"

namespace gorvel::b3dx::d3d {
namespace {

constexpr DWORD PreferredZBufferDepth = 16;

constexpr ColorMasks Masks4444{0xF00, 0xF0, 0xF, 0xF000};
constexpr ColorMasks Masks1555{0x7C00, 0x3E0, 0x1F, 0x8000};
constexpr ColorMasks Masks8888{0xFF0000, 0xFF00, 0xFF, 0xFF000000};

bool isSuitable(const D3DDEVICEDESC7& device, DWORD displayDepthBit) {
    const D3DPRIMCAPS& triangles = device.dpcTriCaps;
    return (device.dwDeviceRenderBitDepth & displayDepthBit) &&
           (device.dwDeviceZBufferBitDepth & (DDBD_16 | DDBD_24 | DDBD_32)) &&
           (triangles.dwZCmpCaps & (D3DPCMPCAPS_LESS | D3DPCMPCAPS_LESSEQUAL)) &&
           (triangles.dwShadeCaps & (D3DPSHADECAPS_COLORGOURAUDMONO | D3DPSHADECAPS_COLORGOURAUDRGB)) &&
           (triangles.dwTextureCaps & D3DPTEXTURECAPS_PERSPECTIVE) &&
           (triangles.dwTextureFilterCaps & D3DPTFILTERCAPS_LINEAR);
}

std::optional<TextureFit> fitOf(const DDPIXELFORMAT& format, const ColorMasks& ideal, TextureSlot opaque,
                                TextureSlot translucent) {
    const ColorMasks masks = masksOf(format);
    // Alpha is left out here and judged below. A 16-bit 5-6-5 format has the red mask 0xF800
    // instead of 0x7C00, so it still goes to Rgb555, but as an imperfect fit.
    const bool colorsMatch = std::equal(masks.begin(), masks.end() - 1, ideal.begin());
    if (!(format.dwFlags & DDPF_ALPHAPIXELS)) return TextureFit{opaque, colorsMatch};
    // The right colors with another alpha mask are turned down outright, not kept as a lesser fit.
    if (colorsMatch && masks != ideal) return std::nullopt;
    return TextureFit{translucent, colorsMatch};
}

std::optional<TextureFit> fitOf(const DDPIXELFORMAT& format) {
    if (format.dwFlags & DDPF_PALETTEINDEXED8) return TextureFit{TextureSlot::Palette8, true};
    if (!(format.dwFlags & DDPF_RGB)) return std::nullopt;
    if (format.dwRGBBitCount == TrueColor)
        return fitOf(format, Masks8888, TextureSlot::Rgb888, TextureSlot::Argb8888);
    if (format.dwRGBBitCount != HighColor) return std::nullopt;
    // Tested before the 1-5-5-5 masks, against which a 4-4-4-4 format would pass for an imperfect
    // Argb1555.
    if ((format.dwFlags & DDPF_ALPHAPIXELS) && masksOf(format) == Masks4444)
        return TextureFit{TextureSlot::Argb4444, true};
    return fitOf(format, Masks1555, TextureSlot::Rgb555, TextureSlot::Argb1555);
}

}  // namespace

DWORD displayDepthBitOf(DWORD bitsPerPixel) {
    if (bitsPerPixel == HighColor) return DDBD_16;
    return bitsPerPixel == TrueColor ? DDBD_32 : 0;
}

// Even a software device is used only where hardware is allowed.
bool replacesDevice(const D3DDEVICEDESC7& candidate, const D3DDEVICEDESC7* chosen, DWORD displayDepthBit,
                    uint32_t flags) {
    if (!(flags & AllowHardware) || !isSuitable(candidate, displayDepthBit)) return false;
    return chosen == nullptr || !isHardware(*chosen) || isHardware(candidate);
}

bool replacesZBufferFormat(const DDPIXELFORMAT& candidate, const std::optional<DDPIXELFORMAT>& chosen) {
    if (!chosen) return true;
    const DWORD depth = candidate.dwZBufferBitDepth;
    // Once 16 bits are chosen nothing replaces them: offered 24, 32, 16 and 32 in turn, the choice
    // goes 24, 32, 16 and stays there.
    return chosen->dwZBufferBitDepth != PreferredZBufferDepth &&
           (depth == PreferredZBufferDepth || depth > chosen->dwZBufferBitDepth);
}

std::optional<TextureFit> TextureFormats::offer(const DDPIXELFORMAT& format) {
    const auto fit = fitOf(format);
    if (!fit || (!fit->isPerfect && (*this)[fit->slot])) return std::nullopt;
    slots_[static_cast<size_t>(fit->slot)] = format;
    return fit;
}

std::optional<DDPIXELFORMAT> TextureFormats::preferred() const {
    for (const TextureSlot slot : {TextureSlot::Argb8888, TextureSlot::Argb4444, TextureSlot::Rgb888})
        if ((*this)[slot]) return (*this)[slot];
    return std::nullopt;
}

std::optional<Area> visiblePartOf(const Area& buffer, const Area& visible) {
    const int32_t left = std::max(buffer.x, visible.x);
    const int32_t top = std::max(buffer.y, visible.y);
    const int32_t right = std::min(buffer.x + buffer.width, visible.x + visible.width);
    const int32_t bottom = std::min(buffer.y + buffer.height, visible.y + visible.height);
    // Areas that merely touch share nothing: a buffer from 0 to 100 and a visible area from 100 on
    // give left = right = 100.
    if (right <= left || bottom <= top) return std::nullopt;
    return Area{left, top, right - left, bottom - top};
}

}  // namespace gorvel::b3dx::d3d
