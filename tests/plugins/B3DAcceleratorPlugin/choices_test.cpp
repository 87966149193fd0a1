// What the accelerator decides, for drivers that the test bed does not have.
#include <gmock/gmock.h>

#include <functional>

#include "plugins/B3DAcceleratorPlugin/d3d_choices.h"
#include "plugins/B3DAcceleratorPlugin/gl_pixel_format.h"
#include "plugins/B3DAcceleratorPlugin/index_list.h"

namespace gorvel::b3dx {
namespace {

using namespace d3d;

// The position of the offer that is left chosen, or None.
template <class Offer>
int chosenAmong(const std::vector<Offer>& offers, auto replaces) {
    // Empty until an offer is accepted, so the predicate must cope with having nothing to compare
    // with. Each accepted offer becomes the one that later offers have to beat.
    std::optional<Offer> chosen;
    int position = None;
    for (int index = 0; index < std::ssize(offers); ++index) {
        if (!replaces(offers[index], chosen)) continue;
        chosen = offers[index];
        position = index;
    }
    return position;
}

// Takes the offer by value, so the one passed in stays as it was and can serve as the base for
// further variants.
template <class Offer>
Offer altered(Offer offer, auto change) {
    change(offer);
    return offer;
}

// A hardware device displaces a software one but not the reverse, and between equals the later
// wins. With flags 1 neither kind is taken. The offers render at 16 bits only, so displays of 24
// and 32 bits find no device.
TEST(AcceleratorChoices, TheLastSuitableHardwareDeviceWins) {
    D3DDEVICEDESC7 software{};
    software.dwDeviceRenderBitDepth = DDBD_16;
    software.dwDeviceZBufferBitDepth = DDBD_24;
    software.dpcTriCaps.dwZCmpCaps = D3DPCMPCAPS_LESS;
    software.dpcTriCaps.dwShadeCaps = D3DPSHADECAPS_COLORGOURAUDMONO;
    software.dpcTriCaps.dwTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE;
    software.dpcTriCaps.dwTextureFilterCaps = D3DPTFILTERCAPS_LINEAR;
    const auto hardware = altered(software, [](auto& d) { d.dwDevCaps = D3DDEVCAPS_HWRASTERIZATION; });
    // Each entry spoils one capability of a device that would otherwise be chosen. The case
    // expects None, so it fails if even one of the five is accepted.
    const std::vector unsuitable{
        altered(hardware, [](auto& d) { d.dwDeviceZBufferBitDepth = DDBD_8; }),
        altered(hardware, [](auto& d) { d.dpcTriCaps.dwZCmpCaps = D3DPCMPCAPS_GREATER; }),
        altered(hardware, [](auto& d) { d.dpcTriCaps.dwShadeCaps = D3DPSHADECAPS_COLORFLATRGB; }),
        altered(hardware, [](auto& d) { d.dpcTriCaps.dwTextureCaps = D3DPTEXTURECAPS_ALPHA; }),
        altered(hardware, [](auto& d) { d.dpcTriCaps.dwTextureFilterCaps = D3DPTFILTERCAPS_NEAREST; })};

    const struct {
        std::vector<D3DDEVICEDESC7> offers;
        DWORD displayDepth;
        uint32_t flags;
        int expected;
    } cases[] = {
        {{software, hardware}, 16, 3, 1},    {{hardware, software}, 16, 3, 0},
        {{hardware, hardware}, 16, 2, 1},    {{software, software}, 16, 2, 1},
        {{software, hardware}, 16, 1, None}, {{hardware}, 32, 3, None},
        {{hardware}, 24, 3, None},           {unsuitable, 16, 3, None},
    };
    for (const auto& each : cases) {
        const auto replaces = [&](const auto& offer, const auto& chosen) {
            // The predicate takes a pointer, null while nothing has been chosen.
            return replacesDevice(offer, chosen ? &*chosen : nullptr, displayDepthBitOf(each.displayDepth),
                                  each.flags);
        };
        EXPECT_EQ(chosenAmong(each.offers, replaces), each.expected) << "case " << &each - cases;
    }
}

// For 24, 16, 32 the first is taken for want of another, 16 displaces it, and 32 cannot displace
// 16. Equal depths keep the first offer, unlike the devices above.
TEST(AcceleratorChoices, SixteenDepthBitsArePreferredAndThenTheMost) {
    const std::pair<std::vector<DWORD>, int> cases[] = {{{24, 16, 32}, 1}, {{24, 32}, 1}, {{32, 24}, 0},
                                                        {{16, 16}, 0},     {{24, 24}, 0}, {{}, None}};
    for (const auto& [depths, expected] : cases) {
        std::vector<DDPIXELFORMAT> offers(depths.size());
        for (size_t index = 0; index < depths.size(); ++index)
            offers[index].dwZBufferBitDepth = depths[index];
        EXPECT_EQ(chosenAmong(offers, replacesZBufferFormat), expected) << testing::PrintToString(depths);
    }
}

DDPIXELFORMAT textureFormat(DWORD depth, const ColorMasks& masks) {
    DDPIXELFORMAT format{};
    // The alpha flag is set only with an alpha mask, so the same colour masks can describe a
    // format with or without alpha.
    format.dwFlags = DDPF_RGB | (masks[3] != 0 ? DDPF_ALPHAPIXELS : 0);
    format.dwRGBBitCount = depth;
    format.dwRBitMask = masks[0];
    format.dwGBitMask = masks[1];
    format.dwBBitMask = masks[2];
    format.dwRGBAlphaBitMask = masks[3];
    return format;
}

TEST(AcceleratorChoices, TextureFormatsFillTheirSlotsAndTheRichestIsUsed) {
    using enum TextureSlot;
    constexpr ColorMasks Nothing{}, Argb16{0xF00, 0xF0, 0xF, 0xF000},
        Abgr{0xFF, 0xFF00, 0xFF0000, 0xFF000000}, Argb{0xFF0000, 0xFF00, 0xFF, 0xFF000000},
        Rgb{0xFF0000, 0xFF00, 0xFF, 0};
    // The formats are offered in turn. Count stands for no slot.
    const std::tuple<DWORD, ColorMasks, TextureSlot, ColorMasks> steps[] = {
        {16, {0x7C00, 0x3E0, 0x1F, 0x4000}, Count, Nothing},
        {16, {0x1F, 0x3E0, 0x7C00, 0x8000}, Argb1555, Nothing},
        {16, {0xF800, 0x7C0, 0x3E, 0x1}, Count, Nothing},
        {16, {0x7C00, 0x3E0, 0x1F, 0x8000}, Argb1555, Nothing},
        {16, {0x7C00, 0x3E0, 0x1F, 0}, Rgb555, Nothing},
        {16, {0xF800, 0x7E0, 0x1F, 0}, Count, Nothing},
        {24, Rgb, Count, Nothing},
        {32, Rgb, Rgb888, Rgb},
        {16, Argb16, Argb4444, Argb16},
        {32, {0xFF0000, 0xFF00, 0xFF, 0x01000000}, Count, Argb16},
        {32, Abgr, Argb8888, Abgr},
        {32, Argb, Argb8888, Argb},
        {32, Abgr, Count, Argb},
    };
    // One object lives through all the steps, so their order matters. The 1555 and 555 formats
    // fill slots but leave nothing preferred; Rgb888 is the first to be used, Argb4444 takes over
    // from it, and Argb8888 from that. Within Argb8888 the Argb order replaces Abgr, but a later
    // Abgr is turned down.
    TextureFormats formats;
    for (const auto& [depth, masks, slot, used] : steps) {
        SCOPED_TRACE(testing::PrintToString(masks));
        const auto fit = formats.offer(textureFormat(depth, masks));
        EXPECT_EQ(fit ? fit->slot : Count, slot);
        // While nothing is preferred, a zeroed format stands in, whose masks equal Nothing.
        EXPECT_EQ(masksOf(formats.preferred().value_or(DDPIXELFORMAT{})), used);
    }
}

TEST(AcceleratorChoices, ThePixelFormatFollowsTheFlagsAndThenTheDisplay) {
    // The zeroed pixel type and layer type mean RGBA and the main plane, so only the other fields
    // need values. Twelve depth bits are the least accepted, as the variant with 11 is unsuitable.
    PIXELFORMATDESCRIPTOR deep{};
    deep.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    deep.cColorBits = 32;
    deep.cDepthBits = 12;
    const auto shallow = altered(deep, [](auto& f) { f.cColorBits = 16; });
    const auto stencilled = altered(shallow, [](auto& f) { f.cStencilBits = 8; });
    const auto generic = altered(deep, [](auto& f) { f.dwFlags |= PFD_GENERIC_FORMAT; });
    const auto mini = altered(generic, [](auto& f) { f.dwFlags |= PFD_GENERIC_ACCELERATED; });
    // The flag is set in deep, so the exclusive or clears it.
    const std::vector unsuitable{altered(deep, [](auto& f) { f.dwFlags ^= PFD_DOUBLEBUFFER; }),
                                 altered(deep, [](auto& f) { f.iPixelType = PFD_TYPE_COLORINDEX; }),
                                 altered(deep, [](auto& f) { f.cDepthBits = 11; }),
                                 altered(deep, [](auto& f) { f.iLayerType = PFD_OVERLAY_PLANE; })};

    // Flag 1 admits generic formats, 2 accelerated ones, and 4 asks for a stencil. A generic
    // format that is also marked accelerated counts as accelerated. Formats that match the 32-bit
    // display beat shallower ones, but with flags 3 a generic format does not displace an
    // accelerated one, even if it matches better. Equal offers keep the first.
    const struct {
        std::vector<PIXELFORMATDESCRIPTOR> offers;
        uint32_t flags;
        int expected;
    } cases[] = {
        {{deep, shallow, deep}, 3, 0}, {{shallow, shallow, deep, deep}, 3, 2}, {{shallow, stencilled}, 3, 0},
        {{shallow, generic}, 3, 0},    {{deep, mini, generic, generic}, 1, 2}, {{generic, mini}, 2, 1},
        {{generic}, 2, None},          {{deep, stencilled, deep}, 6, 1},       {{deep, generic}, 0, None},
        {unsuitable, 3, None},
    };
    for (const auto& each : cases) {
        const auto replaces = [&](const auto& offer, const auto& chosen) {
            return gl::replacesPixelFormat(offer, chosen, 32, each.flags);
        };
        EXPECT_EQ(chosenAmong(each.offers, replaces), each.expected) << "case " << &each - cases;
    }
}

TEST(AcceleratorChoices, IndexListsLeaveOutShapesThatAreIncompleteOrNameNoVertex) {
    using enum PrimitiveType;
    using List = std::vector<uint16_t>;
    // Indices count from one, and zero names no vertex. In the first case 1, 2 becomes 0, 1; the
    // pair 0, 3 is dropped; 4, 5 becomes 3, 4; and the single 6 is left over. A quad becomes two
    // triangles that share the corners 0 and 2. Index 65536 still fits 16 bits as 65535, but 65537
    // does not.
    const std::tuple<PrimitiveType, std::vector<int32_t>, std::optional<List>> cases[] = {
        {IndexedLines, {1, 2, 0, 3, 4, 5, 6}, List{0, 1, 3, 4}},
        {IndexedTriangles, {1, 2, 3, 4, 5, 6, 7}, List{0, 1, 2, 3, 4, 5}},
        {IndexedQuads, {1, 2, 3, 4, 5, 6, 7, 0}, List{0, 1, 2, 2, 3, 0}},
        {IndexedQuads, {1, 2, 3}, List{}},
        {IndexedLines, {1, 65536}, List{0, 65535}},
        {IndexedLines, {1, 65537}, std::nullopt},
    };
    std::vector<int32_t> spare;
    // Shared by all cases, so each call must replace what the one before left in it.
    List list;
    for (const auto& [type, indices, expected] : cases) {
        const bool fits = buildShortIndexList(type, drawableIndices(type, indices, spare), list);
        // An empty list is a success with nothing to draw, which differs from a list that does not
        // fit; after a failure the contents are not looked at.
        EXPECT_EQ(fits ? std::optional{list} : std::nullopt, expected) << testing::PrintToString(indices);
    }
}

}  // namespace
}  // namespace gorvel::b3dx
