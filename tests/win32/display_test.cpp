// What reaches the screen, as the X server sees it.
#include "tests/win32/picture.h"

namespace gorvel::test {
namespace {

constexpr int ShowConsoleItem = 48;
constexpr int Depths[] = {1, 4, 8, 16, 32, -8, -16, -32};
// Neither the rows nor the rectangle begin or end with a word.
constexpr int Width = 301;
constexpr int Height = 77;
// At one bit per pixel, the left edge, 37, is bit 5 of the second 32-bit word, and the right edge,
// 37 + 201 = 238, falls 14 bits into the eighth.
constexpr ScreenArea Changed{37, 5, 201, 60};

// The image's method takes edges, not sizes, so Changed is sent as left 37, right 238, top 5 and
// bottom 65.
void showArea(const ScreenArea& area) {
    machine().send("showLeft:right:top:bottom:", area.left, area.left + area.width, area.top,
                   area.top + area.height);
}

// The client area gives only the origin. The size is the picture's, so a window may be larger than
// the picture and the margin is not compared.
bool comesToShow(const PrivateDisplay& display, WindowsProcess& process, const Picture& picture) {
    ScreenArea area = mainWindowOf(process).clientArea;
    area.width = picture.width;
    area.height = picture.height;
    const auto expected = picture.colors();
    // Painting may lag behind the image's own output, so the screen is captured repeatedly until
    // it matches exactly.
    return eventually([&] { return display.capture(area) == expected; });
}

// The image shows the picture, and then waits again.
void showsThenSteps(const PrivateDisplay& display, WindowsProcess& process, const Picture& picture) {
    process.waitForLine("waiting");
    ASSERT_TRUE(comesToShow(display, process, picture));
    step(process);
    process.waitForLine("waiting");
}

// The picture is a copy, so the caller's stays as it was. Both pictures must have the same width,
// since one index serves both: the first pixel of Changed is at 5 * 301 + 37 = 1542.
Picture patched(Picture picture, const Picture& patch, const ScreenArea& area) {
    for (int y = area.top; y < area.top + area.height; ++y)
        for (int x = area.left; x < area.left + area.width; ++x)
            picture.pixels[y * picture.width + x] = patch.pixels[y * picture.width + x];
    return picture;
}

// At each depth: shows one picture whole, then a rectangle of another.
void expectEveryDepthToShow(const Installation& installation, Launch launch) {
    // The seed makes each picture repeatable. It is generated once for the image and again for the
    // comparison, and both must have the same pixels.
    const auto first = [](int depth) { return Picture::random(Width, Height, depth, 1); };
    const auto second = [](int depth) { return Picture::random(Width, Height, depth, 2); };
    Image image;
    for (const int depth : Depths) {
        // Adding 32 keeps a minus sign out of the method's name and the names distinct: -32 gives
        // depth0, -8 gives depth24 and 32 gives depth64.
        image.define("UndefinedObject", "depth" + std::to_string(depth + 32), [&] {
            Expr{first(depth).form()}.send("beDisplay");
            showArea({0, 0, Width, Height});
            awaitStep();
            const Variable form = Expr{second(depth).form()}.send("beDisplay");
            // The whole form is replaced but only this rectangle is announced, so everything
            // outside it must go on showing the first picture.
            showArea(Changed);
            // Showing a form may not alter its bits, whatever conversion its depth needs.
            show("unchanged:", hasBitsOf(form, second(depth)));
            awaitStep();
        });
    }
    image.main([] {
        for (const int depth : Depths) machine().send("depth" + std::to_string(depth + 32));
    });
    image.save(installation / "test.image");

    const PrivateDisplay display;
    launch.display = &display;
    launch.arguments = {"test.image"};
    auto process = installation.start(launch);
    // The image waits twice for each depth, so each round here takes two steps. A wait added on
    // one side must be added on the other, or the two would block each other.
    for (const int depth : Depths) {
        process.waitForLine("waiting");
        ASSERT_TRUE(comesToShow(display, process, first(depth))) << depth;
        step(process);
        EXPECT_EQ(process.waitForLine("unchanged:"), "unchanged: true") << depth;
        process.waitForLine("waiting");
        ASSERT_TRUE(comesToShow(display, process, patched(first(depth), second(depth), Changed))) << depth;
        step(process);
    }
    EXPECT_EQ(process.wait(), 0);
}

using Display = Program;
using AlteredDisplay = AlteredProgram;

TEST_F(Display, ShowsEveryDepthThroughThePaintHandler) { expectEveryDepthToShow(installation, {}); }

TEST_F(Display, ShowsEveryDepthAtOnce) {
    // With updates not deferred, the same pictures must appear without the help of the paint
    // handler.
    writePreferences("DeferUpdate=0");
    expectEveryDepthToShow(installation, {});
}

TEST_F(AlteredDisplay, ShowsEveryDepthRowByRowWhenTheWholeBitmapIsRefused) {
    // The environment variable reaches the altered program, which then refuses the whole bitmap,
    // so the rows have to be drawn one by one.
    expectEveryDepthToShow(installation, {.environment = {{"ALTERATION", "single rows"}}});
}

// BitBlt shows what it has drawn onto the screen, but does not flush: the next pump paints it.
TEST_F(Display, PaintsADeferredUpdateThatNoFlushHasDrawn) {
    constexpr int Store = 3;
    const Picture picture = Picture::random(Width, Height, 32, 1);
    const Picture patch = Picture::random(Width, Height, 32, 2);
    Image image;
    // One literal serves as both the display and the destination of BitBlt. A second copy of the
    // form would be drawn on without anything reaching the screen.
    const Literal screen = image.add(picture.form());
    image.main([&] {
        Expr{screen}.send("beDisplay");
        showArea({0, 0, Width, Height});
        awaitStep();
        const auto [left, top, width, height] = Changed;
        // The source starts at the same left and top as the destination and the clipping rectangle
        // is the whole picture, so the result is exactly what patched computes.
        named("BitBltPlugin", "primitiveCopyBits",
              instanceOf("BitBlt", {screen, patch.form(), nil, Store, left, top, width, height, left, top, 0,
                                    0, Width, Height, nil}))
            .orStop();
        awaitStep();
    });
    image.save(installation / "test.image");
    const PrivateDisplay display;
    auto process = start({.display = &display});
    // This returns only at the second "waiting", when BitBlt has already drawn.
    showsThenSteps(display, process, picture);
    EXPECT_TRUE(comesToShow(display, process, patched(picture, patch, Changed)));
}

TEST_F(Display, RepaintsWhatTheConsoleHasCovered) {
    const Picture picture = Picture::random(Width, Height, 4, 1);
    writePreferences("ShowConsole=1");
    // The image never calls showArea, so the picture has to come from the window's own painting.
    saveImage(
        [&] {
            Expr{picture.form()}.send("beDisplay");
            awaitStep();
        },
        {.windowWidth = Width + 20, .windowHeight = Height + 20});
    const PrivateDisplay display;
    auto process = start({.display = &display});
    process.waitForLine("waiting");
    // The console starts out shown, and this menu command hides it, which uncovers the window.
    process.send(mainWindowOf(process), SystemCommandMessage, ShowConsoleItem);
    EXPECT_TRUE(comesToShow(display, process, picture));
}

TEST_F(Display, APaintWithoutAFormDoesNotDivertTheNextUpdate) {
    const Picture picture = Picture::random(Width, Height, 8, 1);
    const Picture patch = Picture::random(Width, Height, 8, 2);
    // Updates are drawn at once here, so the later showArea must draw its own rectangle directly,
    // whatever the failed paints before it left behind.
    writePreferences("DeferUpdate=0");
    saveImage([&] {
        Expr{picture.form()}.send("beDisplay");
        showArea({0, 0, Width, Height});
        awaitStep();
        // Hiding the console uncovers an area that cannot be painted.
        primitive(129).atPut(15, nil);
        // While the image waits here the VM has no form to paint from, and the test sends its
        // paint messages.
        awaitStep();
        Expr{patch.form()}.send("beDisplay");
        showArea(Changed);
        awaitStep();
    });
    const PrivateDisplay display;
    auto process = start({.display = &display});
    showsThenSteps(display, process, picture);
    constexpr uint32_t PaintMessage = 0x000F;
    // Two commands leave the console as it was, and one of them hides it and so uncovers the
    // window.
    for (int toggle = 0; toggle < 2; ++toggle)
        process.send(mainWindowOf(process), SystemCommandMessage, ShowConsoleItem);
    process.send(mainWindowOf(process), PaintMessage);
    // The paints must come before this step, since the image then sets a form again. Only Changed
    // is shown from it, and the rest of the screen still has the first picture.
    step(process);
    EXPECT_TRUE(comesToShow(display, process, patched(picture, patch, Changed)));
}

TEST_F(Display, AnUnsupportedDepthIsFatal) {
    saveImage([] {
        Expr{formOf(8, 8, 2)}.send("beDisplay");
        showArea({0, 0, 8, 8});
        awaitStep();
    });
    const PrivateDisplay display;
    auto process = start({.display = &display});
    // The box holds the process until it is answered, so this has to come before the wait for the
    // exit status.
    EXPECT_THAT(answerBox(process, "Gorvel!", "OK"),
                HasSubstr("Aborting Gorvel!!!!\nColor depth 2 not supported"));
    EXPECT_EQ(process.wait(), -1);
}

// With no window manager to maximise it, the X server's window keeps its size: only Windows can be asked.
TEST_F(Display, AnImageSavedInFullScreenCoversTheScreenAndCanLeaveIt) {
    const Picture picture = Picture::random(400, 300, 8, 1);
    saveImage(
        [&] {
            Expr{picture.form()}.send("beDisplay");
            show(machine().send("screenSize"));
            // Leaving full screen must bring back the saved window size, 400 by 300, after the
            // 1280 by 1024 of the whole display.
            primitive(233, nil, false).orStop();
            show(machine().send("screenSize"));
            awaitStep();
        },
        {.windowWidth = 400, .windowHeight = 300, .fullScreen = true});
    const PrivateDisplay display;
    auto process = start({.display = &display});
    EXPECT_EQ(process.waitForLine(), "1280 1024");
    EXPECT_EQ(process.waitForLine(), "400 300");
    EXPECT_TRUE(comesToShow(display, process, picture));
}

}  // namespace
}  // namespace gorvel::test
