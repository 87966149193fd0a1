// The lives of renderers and textures, bad arguments, and the log.
#include <objbase.h>

#include "accelerator_fixture.h"

namespace gorvel::test {
namespace {

using testing::AllOf;
using testing::Each;

constexpr int Huge = MaxSmallInteger;

// The tests steer the inherited renderer handle: tell puts it in front of the operands, while ask
// passes just what it is given. A test that works on several renderers therefore assigns to
// renderer before it calls tell, clear or pixels.
struct Renderers : AcceleratorTest {
    // The topmost child of the main window, or null if there is none. Null after a failure or an
    // unload shows that no OpenGL window was left behind.
    static HWND childWindow() { return GetWindow(host::stWindow, GW_CHILD); }

    // Names come without their "primitive" prefix and operands without a receiver; nil is put in
    // front as the receiver. Each pair is copied because of that insertion, so the message on a
    // mismatch shows the receiver too.
    void expectFailures(const std::vector<std::pair<std::string, Literals>>& calls) const {
        for (auto [name, operands] : calls) {
            operands.insert(operands.begin(), nil);
            EXPECT_EQ(callWith("primitive" + name, operands), failure) << name << ' ' << arrayOf(operands);
        }
    }
};
GORVEL_RUN_BOTH_WAYS(Renderers);

TEST_P(Renderers, DescribeThemselvesAndTheirTextures) {
    withBothApis([&] {
        const bool isOpenGL = api == Api::OpenGL;
        // The surface queries have an answer under Direct3D and fail under OpenGL.
        const auto onDirect3D = [&](const Literal& answer) { return isOpenGL ? failure : answer; };
        // The primitives write their answer into this array. It must still hold four nils after
        // the failed OpenGL query below.
        const Handle masks = make(arrayOf({nil, nil, nil, nil}));
        EXPECT_EQ(ask("RendererVersion"), 1);
        EXPECT_EQ(ask("IsOverlayRenderer", 99), isOpenGL);

        // The handle is 1 because the renderer in use already holds 0.
        const Handle wide = ask("CreateRenderer", false, true, 0, 0, 40, 30);
        EXPECT_EQ(wide, 1);
        EXPECT_EQ(ask("GetRendererSurfaceHandle", wide), onDirect3D(1));
        EXPECT_EQ(ask("GetRendererSurfaceWidth", wide), onDirect3D(40));
        EXPECT_EQ(ask("GetRendererSurfaceHeight", wide), onDirect3D(30));
        EXPECT_EQ(ask("GetRendererSurfaceDepth", wide), onDirect3D(32));
        EXPECT_EQ(ask("GetRendererColorMasks", wide, masks), onDirect3D(nil));
        EXPECT_EQ(masks, isOpenGL ? arrayOf({nil, nil, nil, nil}) : arrayOf({Red, Green, Blue, 0}));

        // Depth 8 is asked for, but the texture comes out 32 bits deep.
        const Handle texture = ask("AllocateTexture", renderer, 8, 64, 32);
        EXPECT_EQ(ask("TextureDepth", renderer, texture), 32);
        EXPECT_EQ(ask("TextureByteSex", renderer, texture), false);
        EXPECT_EQ(ask("TextureSurfaceHandle", renderer, texture), onDirect3D(texture));
        EXPECT_EQ(ask("TextureSurfaceHandle", renderer, 0), failure) << "a back buffer is no texture";
        tell("TextureGetColorMasks", texture, masks);
        // OpenGL textures keep red in the low byte, so the first and third masks trade places. The
        // fourth mask is Opaque here, whereas the back buffer above has 0.
        EXPECT_EQ(masks, arrayOf({isOpenGL ? Blue : Red, Green, isOpenGL ? Red : Blue, Opaque}));
    });
    takeLog();
}

TEST_P(Renderers, SixteenDrawSideBySideAndUnloadingReleasesThemAll) {
    // Each is slow to make, and none of them allocates an object.
    const int count = collectsAtEveryAllocation() ? 2 : 16;
    withBothApis([&] {
        // Handle 0 is taken, so this fills 1 to 15 and the next creation would be the seventeenth.
        for (int handle = 1; handle < count; ++handle) EXPECT_EQ(create(), handle);
        if (count == 16) {
            EXPECT_EQ(create(), failure);
            EXPECT_THAT(takeLog(), HasSubstr("ERROR: Maximum number of renderers (16) exceeded\n"));
        }
        // Every renderer is cleared before the first is read back, so a buffer shared by two of
        // them would show the later colour. The colours run from 1 to count, which makes each
        // distinct and none black.
        for (renderer = 0; renderer < count; ++renderer) clear(renderer + 1);
        for (renderer = 0; renderer < count; ++renderer) EXPECT_THAT(pixels(), Each(renderer + 1));

        EXPECT_EQ(ask("DestroyRenderer", 1), nil);
        EXPECT_EQ(ask("FlushRenderer", 1), failure);
        // The freed slot is given out again, and the renderer in it must draw with a texture as
        // well as a new one does.
        renderer = create().integer();
        EXPECT_EQ(renderer, 1);
        tell("SetMaterial", nil);
        const int64_t texture = newTexture(Words(4, wordFor(api, Blue)), 2);
        EXPECT_EQ(shade(TrackDiffuse | HasTextures, wholeView(Opaque | White), texture), Blue);

        // The renderers are deliberately not destroyed first: unloading has to take down their
        // windows, the current context and their registered surfaces.
        EXPECT_TRUE(unloadModule(Accelerator));
        EXPECT_EQ(childWindow(), nullptr);
        EXPECT_EQ(wglGetCurrentContext(), nullptr);
        EXPECT_TRUE(unloadModule("SurfacePlugin")) << "a surface is still registered";
        EXPECT_EQ(ask("FlushRenderer", 0), failure);
    });
    takeLog();
}

TEST_P(Renderers, ADirect3DTextureOutlivesItsRenderer) {
    start(Api::Direct3D);
    const Words picture = quarteredTexture(api, 8);
    const int64_t texture = newTexture(picture, 8);
    tell("DestroyRenderer");

    // A form can have a texture's handle as its bits in place of words, since under Direct3D that
    // handle is also the surface handle. The copy reads the texture back this way while no
    // renderer exists.
    const Handle bits = make(zeroWords(64));
    EXPECT_TRUE(copy(formOf(8, 8, 32, bits), formOf(8, 8, 32, texture), 8));
    EXPECT_EQ(bits, picture);
    // A renderer made later can still draw with the texture that its predecessor allocated.
    renderer = create().integer();
    tell("SetMaterial", nil);
    shade(TrackDiffuse | HasTextures, wholeView(Opaque | White), texture);
    EXPECT_EQ(quarters(), (Words{Red, Green, Blue, White}));

    // The texture lives as long as the module does, so the same copy fails after unloading.
    unloadModule(Accelerator);
    EXPECT_FALSE(copy(formOf(8, 8, 32, bits), formOf(8, 8, 32, texture), 8));
}

// DirectDraw refuses the fast copy while a clipper is attached, and the log would say so.
TEST_P(Renderers, Direct3DSwapsHoweverMuchOfTheWindowIsVisible) {
    start(Api::Direct3D);
    // The window has to be shown, without being activated, for its region to decide what is
    // visible.
    ShowWindow(host::stWindow, SW_SHOWNA);
    // Strip n covers x from 20 + 20n to 30 + 20n, so three strips lie at 20, 40 and 60 with gaps
    // between them. With 0 strips the region is empty and nothing of the window can be seen.
    for (const int strips : {1, 3, 1, 0, 2}) {
        // CombineRgn needs an existing region as its destination, hence the empty one. It is not
        // deleted here, because the system owns a region once SetWindowRgn has taken it; the parts
        // are merely copied from and stay ours.
        const HRGN visible = CreateRectRgn(0, 0, 0, 0);
        for (int strip = 0; strip < strips; ++strip) {
            const host::GdiObject<HRGN> part{CreateRectRgn(20 + 20 * strip, 30, 30 + 20 * strip, 60)};
            CombineRgn(visible, visible, part.get(), RGN_OR);
        }
        SetWindowRgn(host::stWindow, visible, FALSE);
        tell("SwapRendererBuffers");
    }
}

TEST_P(Renderers, TheMessageHookJoinsTheChainOnlyOnce) {
    // Static, because a lambda must capture nothing to become a plain function pointer.
    static host::MessageHook ours;
    load(Api::Direct3D);
    // Our hook goes on top of the one that the first load installed, calls it and adds 7 to its
    // answer.
    ours = std::exchange(host::preMessageHook, [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        return ours(window, message, wParam, lParam) + 7;
    });
    load(Api::Direct3D);
    // The answer is 0 from the inner hook plus 7 from ours. Any other sum would mean that the
    // second load had changed the chain.
    EXPECT_EQ(host::preMessageHook(host::stWindow, WM_WINDOWPOSCHANGED, 0, 0), 7);
    // Takes our hook out again, so that later tests do not run through it.
    host::preMessageHook = ours;
}

TEST_P(Renderers, AnOpenGLWindowMovesAndPassesTheMouseOn) {
    start(Api::OpenGL);
    tell("SetBufferRect", 30, 40, 100, 50);
    RECT area{};
    GetClientRect(childWindow(), &area);
    EXPECT_EQ(std::pair(area.right, area.bottom), std::pair(100L, 50L));

    // The point is relative to the child, whose corner lies at (30, 40) in the main window. It
    // comes out as 30 + 5 = 35 and 40 - 6 = 34; the negative y, packed as 0xFFFA, stands for a
    // point above the child.
    SendMessageA(childWindow(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, -6));
    MSG message{};
    // The child passes the click on by posting it, so it waits in the main window's queue.
    ASSERT_TRUE(PeekMessageA(&message, host::stWindow, WM_RBUTTONDOWN, WM_RBUTTONDOWN, PM_REMOVE));
    EXPECT_EQ(message.wParam, MK_RBUTTON);
    EXPECT_EQ(message.lParam, MAKELPARAM(35, 34));
}

TEST_P(Renderers, AContextThatCannotBeMadeCurrentFailsEveryTime) {
    start(Api::OpenGL);
    clear(Red);
    // Must be read before the second renderer exists, while there is just one child to find.
    const HWND first = childWindow();
    const Handle second = create();
    // Turns back to the first renderer, so that the next call on the second has to change
    // contexts.
    tell("FinishRenderer");
    // Either window may be on top. If the top child is the first renderer's, its next sibling
    // belongs to the second.
    DestroyWindow(childWindow() == first ? GetWindow(first, GW_HWNDNEXT) : childWindow());

    // Once is not enough: a failed switch must not be remembered as done, or the second attempt
    // would draw into whatever context is current.
    for (int attempt = 0; attempt < 2; ++attempt) EXPECT_EQ(ask("ClearViewport", second, Green, 0), failure);
    // Green here would mean that a clear meant for the second renderer had reached the first.
    EXPECT_THAT(pixels(), Each(Red));
    EXPECT_EQ(ask("DestroyRenderer", second), nil);
}

TEST_P(Renderers, Direct3DIsRefusedOnAThreadWhoseComCannotServeIt) {
    // The module initialises COM while it loads, so it has to be out before the apartment is
    // chosen.
    unloadModule(Accelerator);
    host::fUseOpenGL = 0;
    // The multithreaded apartment cannot be left for the single-threaded one that DirectDraw wants.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    const bool isLoaded = loadModule(Accelerator);
    // Leaves the apartment again, so that the ordinary load below can succeed on this same thread.
    CoUninitialize();
    EXPECT_FALSE(isLoaded);
    EXPECT_EQ(takeLog(), "ERROR: Failed to CoInitialize\n");

    load(Api::Direct3D);
    EXPECT_EQ(create(), 0);
}

TEST_P(Renderers, AFailedCreationLeavesNothingBehind) {
    for (const Api each : BothApis) {
        SCOPED_TRACE(each);
        load(each);
        // The lowest flag that the back end does not know. One less has all lower bits set: 7 for
        // OpenGL and 3 for Direct3D, which the last creation accepts.
        const int unsupported = api == Api::OpenGL ? 8 : 4;
        // The test bed has no generic OpenGL format, and Direct3D wants hardware allowed.
        for (const int flags : {unsupported, -1, 0, 1}) EXPECT_EQ(create(flags), failure) << flags;
        EXPECT_THAT(takeLog(),
                    HasSubstr("Unsupported flags requested( " + std::to_string(unsupported) + ")\n"));
        if (api == Api::Direct3D) {
            for (const int size : {0, -1})
                EXPECT_EQ(ask("CreateRendererFlags", AnyRenderer, 0, 0, size, size), failure) << size;
        }
        EXPECT_EQ(ask("CreateRendererFlags", AnyRenderer, 0, 0, Huge, Huge), failure);
        EXPECT_EQ(childWindow(), nullptr);
        // Handle 0 shows that none of the failed attempts kept a slot.
        EXPECT_EQ(create(unsupported - 1), 0);
    }
}

TEST_P(Renderers, InvalidHandlesFailButForAFewPrimitives) {
    withBothApis([&] {
        const Literal masks = arrayOf({0, 0, 0, 0});
        // Renderer 0 exists. The three handles lie below the table, on an empty slot in it, and
        // just past its sixteen slots.
        for (const int bad : {-1, 1, 16}) {
            expectFailures({{"SetBufferRect", {bad, 0, 0, Size, Size}},
                            {"GetRendererSurfaceHandle", {bad}},
                            {"GetRendererSurfaceWidth", {bad}},
                            {"GetRendererColorMasks", {bad, masks}},
                            {"AllocateTexture", {bad, 32, 8, 8}},
                            {"DestroyTexture", {bad, 1}},
                            {"DestroyTexture", {renderer, bad}},
                            {"TextureDepth", {bad, 1}},
                            {"TextureGetColorMasks", {bad, 1, masks}},
                            {"SetViewport", {bad, 0, 0, 1, 1}},
                            {"ClearDepthBuffer", {bad}},
                            {"ClearViewport", {bad, 0, 0}},
                            {"FinishRenderer", {bad}},
                            {"SwapRendererBuffers", {bad}},
                            {"SetLights", {bad, nil}},
                            {"SetMaterial", {bad, nil}},
                            {"SetFog", {bad, 0, 0.0, 0.0, 0.0, 0}},
                            {"SetIntProperty", {bad, 1, 0}},
                            {"RenderVertexBuffer", {bad, Fan, 0, -1, zeroWords(0), 0, zeroWords(0), 0}}});
            // These three answer quietly for a handle that names nothing, under both back ends.
            EXPECT_EQ(ask("DestroyRenderer", bad), nil);
            EXPECT_EQ(ask("SetTransform", bad, nil, nil), nil);
            EXPECT_EQ(ask("GetIntProperty", bad, 3), 0);
            // These fail for a bad handle under OpenGL, while Direct3D answers them regardless.
            for (const Handle& answer :
                 {ask("TextureUpload", renderer, bad, formOf(1, 1, 32)), ask("TextureByteSex", bad, 1),
                  ask("CompositeTexture", renderer, bad, 0, 0, 1, 1, true)})
                EXPECT_EQ(answer.failed(), api == Api::OpenGL);
        }
    });
}

TEST_P(Renderers, BadArgumentsFailBeforeTheBackEndIsAsked) {
    start(Api::OpenGL);
    const int64_t texture = newTexture(Words(64), 8);
    // The words give the length of the vertex buffer and the count says how many vertices it
    // should hold, at 16 words each. Indices start at 1 and may not exceed the count.
    const auto drawing = [](int type, int words, int count, const Literal& indices, int indexCount) {
        return std::pair{"RenderVertexBuffer",
                         Literals{0, type, 0, -1, zeroWords(words), count, indices, indexCount}};
    };
    // The depth is in bits. A picture of 3 by 2 at depth 32 needs exactly six words, so each case
    // below departs from that in one respect.
    const auto upload = [&](const Literal& bits, int width, int height, int depth) {
        return std::pair{"TextureUpload", Literals{0, texture, arrayOf({bits, width, height, depth})}};
    };
    const auto list = [](std::vector<int32_t> indices) { return Literal{indices}; };
    // At this level even a lookup of a renderer is logged, so an empty log proves that no call got
    // as far as that.
    ask("SetVerboseLevel", 7);
    // Several cases aim at arithmetic. 1 << 28 vertices of 16 words make 2^32, which wraps to 0 in
    // 32 bits and would seem to fit any buffer; 65536 by 65536 pixels wraps to 0 likewise and
    // would match the empty bits. -3 by -2 has the right product, 6, with wrong factors. Index 3
    // fits the 48 words but exceeds the count of 2. The 24 bytes have the right size but are not
    // words.
    expectFailures({drawing(0, 16, 1, list({}), 0),
                    drawing(7, 16, 1, list({}), 0),
                    drawing(Fan, 32, 3, list({}), 0),
                    drawing(Fan, 33, 2, list({}), 0),
                    drawing(Fan, 32, -1, list({}), 0),
                    drawing(Fan, 32, 1 << 28, list({}), 0),
                    drawing(Fan, 32, 2, nil, 0),
                    drawing(IndexedLines, 32, 2, list({1, 2}), 3),
                    drawing(IndexedLines, 32, 2, list({1, 2}), -2),
                    drawing(IndexedLines, 48, 2, list({1, 3}), 2),
                    drawing(IndexedLines, 32, 2, list({-1, 2}), 2),
                    upload(zeroWords(7), 3, 2, 32),
                    upload(zeroBytes(24), 3, 2, 32),
                    upload(zeroWords(6), 3, 2, 0),
                    upload(zeroWords(6), 3, 2, 33),
                    upload(zeroWords(6), 3, 2, -32),
                    upload(zeroWords(6), -3, -2, 32),
                    upload(zeroWords(0), 65536, 65536, 32),
                    {"SetLights", {0, arrayOf({zeroWords(32), zeroWords(31)})}},
                    {"SetLights", {0, zeroWords(0)}},
                    {"SetMaterial", {0, 1}},
                    {"SetTransform", {0, nil, 1}},
                    {"SetFog", {0, 1, 1, 0.0, 1.0, 0}},
                    {"ClearViewport", {0, 0, -1}},
                    {"CompositeTexture", {0, texture, 0, 0, 1, 1, nil}},
                    {"TextureGetColorMasks", {0, texture, arrayOf({0, 0, 0, 0, 0})}},
                    {"TextureByteSex", {0, nil}},
                    {"CreateRenderer", {1, true, 0, 0, 8, 8}},
                    {"IsOverlayRenderer", {nil}},
                    {"GetIntProperty", {0}},
                    {"SetVerboseLevel", {nil}},
                    {"RendererVersion", {0}}});
    EXPECT_EQ(takeLog(), "");
    // The counterpart to the empty log above: a good call does write at this level.
    tell("FlushRenderer");
    EXPECT_EQ(takeLog(), "Looking for renderer id: 0\n### Flushing renderer\n");
}

TEST_P(Renderers, OddSizesAreRefusedOrOnlyLogged) {
    withBothApis([&] {
        // 48 is no power of two, whichever side it is on. 1 << 29 is one, so that pair must be
        // caught by its size: 2^58 pixels of 4 bytes wrap to 0 in 32 bits.
        for (const auto& [width, height] : {std::pair{48, 32}, {64, 48}, {0, 8}, {-8, 8}, {1 << 29, 1 << 29}})
            EXPECT_EQ(ask("AllocateTexture", renderer, 32, width, height), failure) << width << ' ' << height;
        // OpenGL accepts a rectangle one column wider than Size, and Direct3D refuses it.
        EXPECT_EQ(ask("SetBufferRect", renderer, 0, 0, Size + 1, Size).failed(), api == Api::Direct3D);
        EXPECT_EQ(ask("SetBufferRect", renderer, 0, 0, Huge, Huge), failure);
        const int64_t texture = newTexture(Words(64), 8);
        // The form itself is sound: 3 pixels of 24 bits take 72 bits, hence 3 words a row and 6
        // for two rows. What OpenGL refuses is the picture, not its arguments.
        EXPECT_EQ(ask("TextureUpload", renderer, texture, formOf(3, 2, 24, zeroWords(6))).failed(),
                  api == Api::OpenGL);
        // With a width of 0 there is nothing to copy, however large the height, and the empty bits
        // suffice.
        tell("TextureUpload", texture, formOf(0, Huge, 32, zeroWords(0)));
        tell("SetLights", arrayOf({}));
        EXPECT_EQ(tryToDraw(Quads, 0, {}), nil);

        // Drops what the calls above have logged, so that the check sees the viewport's error
        // alone.
        takeLog();
        // The primitive itself succeeds although the back end rejects the values; the error
        // appears in the log and nowhere else. 80070057 is the system's code for an invalid
        // argument.
        tell("SetViewport", Huge, Huge, -1, -1);
        EXPECT_THAT(takeLog(),
                    api == Api::OpenGL
                        ? AllOf(HasSubstr("ERROR (file gvOpenGLRenderer, line "),
                                HasSubstr("): a GL function failed -- GL_INVALID_VALUE\n"))
                        : AllOf(HasSubstr("Error (80070057)"), HasSubstr(" in gvWin32D3D, line ")));
    });
}

TEST_P(Renderers, TheLogSaysMoreAtEachLevel) {
    load(Api::Direct3D);
    // Runs one fixed course at the given level, from creation to destruction, and returns what it
    // logged. As the log is emptied each time, levels can be compared.
    const auto logAtLevel = [&](int level) {
        ask("SetVerboseLevel", level);
        renderer = create().integer();
        // The flags add up to 1 + 8 + 512 = 521, as logged at level 5. The cosines are logged as
        // angles: 0.5 gives 1.0472 and 1 gives 0.
        const Light spot{.flags = Positional | Spot | Diffuse, .outerCos = 0.5F, .innerCos = 1};
        tell("SetLights", arrayOf({spot.words()}));
        // Texture 0 is not registered, which draws the warning expected from level 4 on.
        tryToDraw(Fan, TrackAmbient | HasTextures, wholeView(0), {}, 0);
        tell("SwapRendererBuffers");
        tell("DestroyRenderer");
        return takeLog();
    };
    const std::string warning = "WARNING: Texture (0) not registered\n";
    EXPECT_EQ(logAtLevel(2), "");
    EXPECT_THAT(logAtLevel(3),
                AllOf(HasSubstr("Current display depth: 32\n"),
                      HasSubstr("[Note: Perfect 8x8x8x8 texture format]\n"), Not(HasSubstr(warning))));
    EXPECT_THAT(logAtLevel(4), AllOf(HasSubstr(warning), Not(HasSubstr("### New Light"))));
    // Each level is checked for a line of its own and for the absence of one that belongs to a
    // higher level.
    EXPECT_THAT(logAtLevel(5),
                AllOf(HasSubstr("\tflags [521]: B3D_LIGHT_DIFFUSE B3D_LIGHT_POSITIONAL B3D_LIGHT_HAS_SPOT\n"),
                      HasSubstr("\tdvPhi: 1.0472\n\tdvTheta: 0\n"),
                      HasSubstr("\tcolor flags : B3D_VB_TRACK_AMBIENT\n\tlight flags :\n"),
                      HasSubstr("Ending current scene\n"), Not(HasSubstr("Looking for"))));
}

}  // namespace
}  // namespace gorvel::test
