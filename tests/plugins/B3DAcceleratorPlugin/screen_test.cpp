// Images in the real program draw through each back end, and the X server tells what reached the screen.
#include "offscreen_windows.h"
#include "scene.h"
#include "tests/support/utilities/png.h"
#include "tests/win32/program_fixture.h"

namespace gorvel::test {
namespace {

constexpr int Size = 128;
constexpr int TextureSize = 32;
constexpr uint32_t Background = 0x203040;
constexpr uint32_t UnloadModule = 571;
constexpr FileOptions WindowSize{.windowWidth = 400, .windowHeight = 300};

// ---- For the image

Expr ask(const std::string& name, const auto&... arguments) {
    // Nothing is called while the test runs this: it builds an expression for the image, which
    // performs the call later. A primitive that fails there stops the image instead of going
    // unnoticed.
    return named(Accelerator, "primitive" + name, nil, arguments...).orStop();
}

Expr newTexture(const Expr& renderer) {
    return ask("AllocateTexture", renderer, 32, TextureSize, TextureSize);
}

// The clearing colour has red in its high byte under both back ends, so it does not go through
// wordFor as vertex colours do.
void beginFrame(const Expr& renderer, int x, int y) {
    ask("SetViewport", renderer, x, y, Size, Size);
    ask("ClearViewport", renderer, Opaque | Background, 0);
    ask("ClearDepthBuffer", renderer);
}

// The corners are one quad in the order that rectangle gives them, and the indices count from 1.
void draw(const Expr& renderer, int flags, const Expr& texture, const Words& corners) {
    ask("RenderVertexBuffer", renderer, Quads, flags, texture, corners, 4, std::vector<int32_t>{1, 2, 3, 4},
        4);
}

void fillTexture(Api api, const Expr& renderer, const Expr& texture) {
    const Literal picture = formOf(TextureSize, TextureSize, 32, quarteredTexture(api, TextureSize));
    ask("TextureUpload", renderer, texture, picture);
    if (api == Api::OpenGL) return;
    // Direct3D textures are written through their surface with BitBlt. The handle is known only
    // when the image runs, so the destination form starts with nil bits; field 0 of the operation
    // is that form, and field 0 of the form is its bits.
    const Variable blit = copyOperation(formOf(TextureSize, TextureSize, 32, nil), picture, TextureSize);
    blit.field(0).setField(0, ask("TextureSurfaceHandle", renderer, texture));
    named("BitBltPlugin", "primitiveCopyBits", blit).orStop();
}

// A textured square in half light, an unlit bar in front of it, and one behind it that is drawn last.
void drawScene(Api api, const Expr& renderer, const Expr& texture, int x, int y) {
    fillTexture(api, renderer, texture);
    beginFrame(renderer, x, y);
    ask("SetMaterial", renderer, nil);
    // Without a material there is no lighting, and the vertex colour shows as it is.
    draw(renderer, TrackDiffuse, NoTexture, rectangle(-0.1F, -1, 0.1F, 1, 0.25F, wordFor(api, 0xFFFF00)));

    // Half light on a white material halves the texture: 0xFF becomes about 0x80, as the samples
    // in comesToShowScene expect.
    const Light light{.flags = Directional | Diffuse, .diffuse{0.5F, 0.5F, 0.5F}, .direction = headOn(api)};
    ask("SetLights", renderer, arrayOf({light.words()}));
    ask("SetMaterial", renderer, materialOf({}, {1, 1, 1}));
    draw(renderer, HasNormals | HasTextures, texture, rectangle(-0.75F, -0.75F, 0.75F, 0.75F, 0.5F, 0));

    ask("SetMaterial", renderer, nil);
    // Drawn last but farthest away, so it may show beside the square and not across it. Without a
    // working depth test it would cover both.
    draw(renderer, TrackDiffuse, NoTexture, rectangle(-1, 0.2F, 1, 0.6F, 0.75F, wordFor(api, 0x00FFFF)));
}

// Swaps over and over, as an image does, until the test has seen enough.
void showUntilStep(const Expr& renderer, const Statements& drawFrame) {
    // The line tells the test that set-up is over. It is printed once for each call, so the test
    // can wait for it again after a step.
    show("waiting");
    whileTrue(!aid("primitiveTakeStep"), [&] {
        drawFrame();
        ask("SwapRendererBuffers", renderer);
        machine().send("mouseButtons");
        delay(20);
    });
}

// ---- For the test

void paste(const Words& source, const ScreenArea& from, Words& destination, const ScreenArea& to) {
    // A window caught while it changes size, or one that could not be read, has a picture that
    // does not match its area. It is left out, and a caller that polls gets another chance.
    if (std::ssize(source) != from.width * from.height) return;
    // Copies the overlap of both areas, and nothing if there is none. From left 30 to left 0, each
    // 128 wide, columns 30 to 127 are filled from source columns 0 to 97.
    for (int y = std::max(from.top, to.top); y < std::min(from.top + from.height, to.top + to.height); ++y)
        for (int x = std::max(from.left, to.left); x < std::min(from.left + from.width, to.left + to.width);
             ++x)
            destination[(y - to.top) * to.width + x - to.left] =
                source[(y - from.top) * from.width + x - from.left];
}

class AcceleratedScreen : public Program {
protected:
    WindowsProcess startWith(Api api, const Body& main, const std::string& preferences = {}) const {
        // Must be written before the program starts. The line break in front keeps the setting
        // apart from any that the caller passes, and the value comes out as 0 or 1.
        writePreferences(preferences + "\nB3DXUsesOpenGL=" + std::to_string(api == Api::OpenGL));
        saveImage(main, WindowSize);
        return start({.display = &display});
    }

    // In the main window's client coordinates.
    Words capture(WindowsProcess& process, ScreenArea area) const {
        // Moves the area from client to screen coordinates, which both the display and the
        // overlays' areas use.
        const Window main = mainWindowOf(process);
        area.left += main.clientArea.left;
        area.top += main.clientArea.top;
        Words picture = display.capture(area);

        // Wine presents a child window's OpenGL picture off the screen, and here fails to copy it further.
        std::vector<Window> overlays = process.controls(main);
        std::erase_if(overlays, [](const Window& child) { return child.className != "Gorvel-OpenGLWindow"; });
        // Under Direct3D there are no such children, and the screen already has the whole picture.
        if (overlays.empty()) return picture;
        const auto presented = captureOffscreenWindows(display);
        // Windows are paired by position, so both lists must run in the same order. They can
        // differ in length while a window comes or goes.
        for (size_t index = 0; index < overlays.size() && index < presented.size(); ++index)
            paste(presented[index], overlays[index].clientArea, picture, area);
        return picture;
    }

    // Looks only at the part of the scene that lies within the window.
    bool comesToShowScene(WindowsProcess& process, int x, int y) const {
        // Positions count from the scene's corner. (40, 40) is the red quarter in half light, (64,
        // 124) the near bar below the square, and (4, 40) the far bar to the left of it.
        const std::tuple<int, int, uint32_t> samples[] = {
            {40, 40, 0x800000}, {88, 40, 0x8000},      {40, 88, 0x80},    {88, 88, Grey},
            {64, 40, 0xFFFF00}, {64, 124, 0xFFFF00},   {4, 40, 0x00FFFF}, {124, 40, 0x00FFFF},
            {4, 4, Background}, {127, 127, Background}};
        // The capture starts at the window's edge if the scene starts outside. At x = -24 the
        // sample column 40 is read at 16, while column 4 would be at -20 and is passed over.
        const int left = std::max(x, 0);
        const int top = std::max(y, 0);
        Words picture;
        const bool isShown = eventually([&] {
            picture = capture(process, {left, top, Size, Size});
            return std::ranges::all_of(samples, [&](const auto& sample) {
                const int column = std::get<0>(sample) + x - left;
                const int row = std::get<1>(sample) + y - top;
                return column < 0 || row < 0 || isNear(picture[row * Size + column], std::get<2>(sample));
            });
        });
        // Written on success and on failure alike, from the last picture taken.
        writePng(installation / ("scene at " + std::to_string(x) + ".png"), picture, Size, Size);
        return isShown;
    }

    const PrivateDisplay display;
};

class EachBackEnd : public AcceleratedScreen, public testing::WithParamInterface<Api> {};
INSTANTIATE_TEST_SUITE_P(, EachBackEnd, testing::ValuesIn(BothApis), testing::PrintToStringParamName());

TEST_P(EachBackEnd, ShowsALitTexturedSceneWhereverItIsMovedAndAfterReloading) {
    const Api api = GetParam();
    // The second place cuts off the scene's left and top edges.
    constexpr std::pair<int, int> Places[] = {{30, 20}, {-24, -16}};
    auto process = startWith(api, [&] {
        const Variable first = ask("CreateRendererFlags", AnyRenderer, 0, 0, Size, Size);
        drawScene(api, first, Variable{newTexture(first)}, 0, 0);
        // Unloads with a renderer and a texture still alive; the creation that follows has to
        // start afresh.
        primitive(UnloadModule, nil, Accelerator).orStop();

        // OpenGL starts at 32 pixels and must grow to 128 when the rectangle is set. Direct3D
        // refuses to grow past its size, so it starts full.
        const int firstSize = api == Api::OpenGL ? Size / 4 : Size;
        const Variable renderer = ask("CreateRendererFlags", AnyRenderer, 200, 100, firstSize, firstSize);
        const Variable texture = newTexture(renderer);
        // Lies wholly beyond the 400 pixels of the window, where a swap must still succeed.
        const Variable outside = ask("CreateRendererFlags", AnyRenderer, 2000, 0, Size, Size);
        ask("SwapRendererBuffers", outside);
        for (const auto& place : Places) {
            ask("SetBufferRect", renderer, place.first, place.second, Size, Size);
            showUntilStep(renderer, [&] { drawScene(api, renderer, texture, place.first, place.second); });
        }
    });
    process.waitForLine("waiting");
    EXPECT_TRUE(comesToShowScene(process, Places[0].first, Places[0].second));

    const ScreenArea before = mainWindowOf(process).clientArea;
    // The drawing has to follow the window to its new position on the screen. The move is awaited
    // before the step, so the second scene is drawn after it.
    display.xdotool({"search", "--name", "test.image", "windowmove", "500", "400"});
    ASSERT_TRUE(eventually([&] { return mainWindowOf(process).clientArea.left != before.left; }));
    step(process);
    process.waitForLine("waiting");
    EXPECT_TRUE(comesToShowScene(process, Places[1].first, Places[1].second));
    step(process);
    EXPECT_EQ(process.wait(), 0);
    EXPECT_FALSE(std::filesystem::exists(installation / "Gorvel3D.log"));
}

TEST_P(EachBackEnd, ShowsSixteenRenderersAtOnce) {
    static constexpr int Tile = 16;
    auto process = startWith(GetParam(), [] {
        forRange(0, 15,
                 [](Expr index) { ask("CreateRendererFlags", AnyRenderer, index * Tile, 0, Tile, Tile); });
        showUntilStep(0, [] {
            // The range includes 15. Each tile is green with a blue part of 16 times its number,
            // up to 240, so neighbours differ.
            forRange(0, 15, [](Expr renderer) {
                ask("ClearViewport", renderer, renderer * 16 + Green, 0);
                ask("SwapRendererBuffers", renderer);
            });
        });
    });
    Words expected;
    // One row through the middle of the tiles: x = 37 lies in tile 2 and should be 0xFF20.
    for (int x = 0; x < 16 * Tile; ++x) expected.push_back(x / Tile * 16 + Green);
    process.waitForLine("waiting");
    EXPECT_TRUE(eventually([&] { return capture(process, {0, Tile / 2, 16 * Tile, 1}) == expected; }));
    step(process);
    EXPECT_EQ(process.wait(), 0);
}

TEST_P(EachBackEnd, LeavesTheConsoleWorking) {
    const auto main = [] {
        ask("CreateRendererFlags", AnyRenderer, 0, 0, Size, Size);
        beginFrame(0, 0, 0);
        // The frame is shown before the lines are printed, so the console has to work beside a
        // live renderer.
        ask("SwapRendererBuffers", 0);
        forRange(1, 10, [](Expr line) { show(line); });
        awaitStep();
    };
    auto process = startWith(GetParam(), main, "ShowConsole=1");
    process.waitForLine("waiting");
    step(process);
    EXPECT_EQ(process.wait(), 0);
}

TEST_F(AcceleratedScreen, TheBackEndsAgreeOnUnlitGreyGeometry) {
    // The APIs' pixel centres lie half a pixel apart, so the edges keep clear of both.
    const auto edge = [](int pixel) { return (pixel - 0.25F) * 2 / Size - 1; };
    Words expected(Size * Size, Background);
    // Columns 20 to 109 and rows 10 to 69. The rectangle below has its vertical edges negated,
    // since y points up there and down in the picture.
    for (int y = 10; y < 70; ++y) std::fill_n(&expected[y * Size + 20], 90, Grey);

    for (const Api api : BothApis) {
        auto process = startWith(api, [&] {
            const Variable renderer = ask("CreateRenderer", true, true, 0, 0, Size, Size);
            ask("SetMaterial", renderer, nil);
            showUntilStep(renderer, [&] {
                beginFrame(renderer, 0, 0);
                draw(renderer, TrackDiffuse, NoTexture,
                     rectangle(edge(20), -edge(70), edge(110), -edge(10), 0.5F, Opaque | Grey));
            });
        });
        process.waitForLine("waiting");
        // Compared exactly, without the tolerance of isNear, for both back ends against the same
        // picture.
        EXPECT_TRUE(eventually([&] { return capture(process, {0, 0, Size, Size}) == expected; })) << api;
        step(process);
        EXPECT_EQ(process.wait(), 0);
    }
}

}  // namespace
}  // namespace gorvel::test
