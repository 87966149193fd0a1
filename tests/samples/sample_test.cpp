// The sample image and scripts/run, as a newcomer meets them.
#include "samples/sample.h"

#include <gmock/gmock.h>

#include <cstring>
#include <memory>

#include "samples/palette.h"
#include "tests/support/utilities/tones.h"
#include "tests/support/wine/installation.h"

namespace gorvel::test {
namespace {

using namespace sample;
using testing::HasSubstr;

// Where things are in a window of the size that the sample starts with.
constexpr ScreenArea WholeWindow{0, 0, 960, 600};
constexpr ScreenArea Title{20, 14, 160, 50};
constexpr ScreenArea Notice{560, 20, 380, 17};
constexpr ScreenArea InputLine{560, 42, 380, 17};
constexpr ScreenArea LargeScene{24, 80, 610, 428};
constexpr ScreenArea SmallScenes[] = {{648, 80, 288, 112}, {648, 238, 288, 112}, {648, 396, 288, 112}};

struct Picture {
    int width;
    std::vector<uint32_t> pixels;

    // Goes row by row; an area that runs off the bottom makes at() throw.
    std::vector<uint32_t> within(const ScreenArea& area) const {
        std::vector<uint32_t> part;
        for (int y = area.top; y < area.top + area.height; ++y)
            for (int x = area.left; x < area.left + area.width; ++x) part.push_back(pixels.at(y * width + x));
        return part;
    }

    // The share of the area's pixels that are close to the colour.
    double shareOf(Color color, const ScreenArea& area, int tolerance = 8) const {
        // Compares the three colour bytes and ignores the fourth.
        const auto isClose = [&](uint32_t pixel) {
            return std::ranges::all_of(std::array{0, 8, 16}, [&](int shift) {
                return std::abs(int(pixel >> shift & 0xFF) - int(color >> shift & 0xFF)) <= tolerance;
            });
        };
        // Runs from 0 to 1, so a test for 1 asks that every pixel is close.
        return double(std::ranges::count_if(within(area), isClose)) / (area.width * area.height);
    }

    // Each of the five colours must cover more than 3 percent, so an area that lacks one fails.
    bool showsMosaicIn(const ScreenArea& area) const {
        return std::ranges::all_of(std::array{Amber, Coral, Violet, Teal, Cream},
                                   [&](Color color) { return shareOf(color, area) > 0.03; });
    }
};

// Copies, since the string need not be aligned for Element, and drops an incomplete last element:
// five bytes make two samples of 16 bits.
template <class Element>
std::vector<Element> elementsOf(const std::string& bytes) {
    std::vector<Element> elements(bytes.size() / sizeof(Element));
    std::memcpy(elements.data(), bytes.data(), elements.size() * sizeof(Element));
    return elements;
}

// ---- scripts/run, with no display

Outcome runScript(const Command& arguments, const ScratchDirectory& directory = {}) {
    // The display is taken out of the environment, so the script finds none even when the tests
    // run on a desktop.
    Command command{"env", "-u", "DISPLAY", projectPath("scripts/run")};
    command.insert(command.end(), arguments.begin(), arguments.end());
    Process script{command, {.directory = directory.path()}};
    // Braces evaluate from left to right, so the output is read after the wait.
    return {script.wait(std::chrono::minutes{4}), script.output(), script.errors()};
}

TEST(Unattended, TheSampleToursItsScenesAndLeavesAPicture) {
    const Outcome outcome = runScript({"-memory:", "64"});
    ASSERT_EQ(outcome.status, 0) << outcome.output << outcome.errors;
    const std::string path = projectPath("build/sample.png");
    EXPECT_THAT(outcome.output, HasSubstr(path));

    // A wrong checksum is only a warning.
    const Picture picture{WholeWindow.width,
                          elementsOf<uint32_t>(runTool({"convert", "-regard-warnings", path, "bgra:-"}))};
    // The size is checked first, as the areas below index the pixels by this width.
    ASSERT_EQ(picture.pixels.size(), size_t(WholeWindow.width * WholeWindow.height));
    EXPECT_GT(picture.shareOf(Cream, Title), 0.1);
    EXPECT_GT(picture.shareOf(Night, Title), 0.6);
    // Of 610 by 428 pixels, 0.002 is about 522, so a thin drawing is enough.
    for (const Color color : {Amber, Violet, Teal})
        EXPECT_GT(picture.shareOf(color, LargeScene, 40), 0.002) << "the knot, in " << std::hex << color;
    EXPECT_GT(picture.shareOf(Coral, SmallScenes[0]), 0.01) << "the sky";
    EXPECT_GT(picture.shareOf(Cream, SmallScenes[0], 24), 0.002) << "the sun";
    EXPECT_TRUE(picture.showsMosaicIn(SmallScenes[1]));
    EXPECT_GT(picture.shareOf(Violet, SmallScenes[2], 60), 0.005) << "the chimes";
}

TEST(Unattended, DialogsArePrintedAndDismissed) {
    const ScratchDirectory directory;
    // A file that exists but holds no image, for the second case.
    writeFile(directory / "notes.txt", "This is no image.");
    const struct {
        Command arguments;
        int status;
        const char* text;
    } cases[] = {
        {{"-memory:", "lots"}, 255, "Usage: gorvel [vmOptions] imageFile"},
        {{"notes.txt"}, 1, "Nobody is there to answer"},
        {{"-log:"}, 1, "-log: needs a value"},
    };
    for (const auto& [arguments, status, text] : cases) {
        const Outcome outcome = runScript(arguments, directory);
        EXPECT_EQ(outcome.status, status) << text;
        EXPECT_THAT(outcome.errors, HasSubstr(text));
    }
}

// ---- The sample, with a mouse and a keyboard

class Attended : public testing::Test {
protected:
    Attended() {
        // Written only here: a second start within a test loads the file as the sample left it.
        saveSampleImage(installation_ / "sample.image");
        start();
    }

    void start() {
        // The last run's probe stays until the new one is there, or Wine might close the desktop between
        // them.
        const Launch launch{.arguments = {"sample.image"}, .display = &display};
        process = std::make_unique<WindowsProcess>(installation_.program(), launch);
        // The window can be seen before it has its final place and size.
        ASSERT_TRUE(eventually([&] {
            // Read anew in each attempt, since later clicks and captures count from the final
            // place.
            window = process->waitForWindow("sample.image").clientArea;
            if (window.width != WholeWindow.width || window.height != WholeWindow.height) return false;
            const Picture first = screen();
            return first.shareOf(Cream, Title) > 0.1 && first.shareOf(Night, Title) > 0.6;
        }));
    }

    // Captures afresh, but with the area that start found, which a later resize does not update.
    Picture screen() const { return {window.width, display.capture(window)}; }

    void moveMouse(int x, int y) const {
        display.xdotool({"mousemove", std::to_string(window.left + x), std::to_string(window.top + y)});
        // Waits for the halo, so that what follows meets a page that has already seen the pointer.
        EXPECT_TRUE(eventually([&] {
            return screen().shareOf(Cream, {x - 2, y - 2, 4, 4}) == 1;
        })) << "no halo";
    }

    // Waits until the page names it, which it does in a frame that shows all of its effects.
    void press(const std::string& key) const {
        // Compares with the line as it was before the key, so a key that leaves the line unchanged
        // fails after the wait. Escape, which ends the sample, is therefore sent without this
        // method.
        const auto before = screen().within(InputLine);
        display.xdotool({"key", key});
        EXPECT_TRUE(eventually([&] { return screen().within(InputLine) != before; }))
            << key << process->output();
    }

private:
    // Members are destroyed in reverse order: the process before its display, and the installation
    // that it runs from last.
    Installation installation_;

protected:
    PrivateDisplay display;
    std::unique_ptr<WindowsProcess> process;
    ScreenArea window;
};

TEST_F(Attended, ThePageFollowsMouseKeysAndWindow) {
    moveMouse(400, 70);
    press("3");
    EXPECT_TRUE(eventually([&] { return screen().showsMosaicIn(LargeScene); }));

    // This point lies in the first small scene. After the click the mosaic must turn up in the
    // second small one.
    moveMouse(800, 100);
    display.xdotool({"click", "1"});
    EXPECT_TRUE(eventually([&] { return screen().showsMosaicIn(SmallScenes[1]); }));

    // The legend keeps to the bottom. As in a drag of the window's edge, there is a stream of new sizes.
    int steps = 0;
    EXPECT_TRUE(eventually([&] {
        // Widths go 801, 800, 801, so that each attempt is a true change of size.
        const std::string width = std::to_string(800 + ++steps % 2);
        display.xdotool({"search", "--onlyvisible", "--name", "sample.image", "windowsize", width, "480"});
        return screen().shareOf(Slate, {26, 444, 4, 12}) == 1;
    })) << process->output();
}

TEST_F(Attended, ASaveResumesWhereItWas) {
    moveMouse(400, 70);
    press("3");
    // Stops the motion, or the scene before and after the restart could not match pixel for pixel.
    press("space");
    press("Return");
    const Picture saved = screen();
    display.xdotool({"key", "Escape"});
    EXPECT_EQ(process->wait(), 0);

    start();
    EXPECT_TRUE(eventually([&] { return screen().within(LargeScene) == saved.within(LargeScene); }));
    // The notice must differ, which shows that the new run has drawn a page of its own.
    EXPECT_NE(screen().within(Notice), saved.within(Notice));
    // The scene was saved at rest, and has to move again after this key.
    press("space");
    EXPECT_TRUE(eventually([&] { return screen().within(LargeScene) != saved.within(LargeScene); }));
}

TEST_F(Attended, ALetterRingsItsChimeBeforeAndAfterASave) {
    constexpr int Rate = 8000;
    const auto isHeard = [&](const std::string& letter, double frequency) {
        // Records what the speakers play, as one channel of 16-bit samples. Each letter gets a new
        // recorder, so the samples of an earlier one do not count.
        const Process recorder{{"parec", "-d", "speakers.monitor", "--format=s16le", "--channels=1",
                                "--rate=" + std::to_string(Rate), "--latency-msec=50"}};
        // Strikes again and again, until the latest twentieth of a second is loud at that frequency.
        return eventually([&] {
            display.xdotool({"key", letter});
            const auto samples = elementsOf<int16_t>(recorder.output());
            // That is 400 samples, about 13 periods at 261.6 Hz or 22 at 440 Hz, enough to tell
            // the two apart.
            constexpr size_t Count = Rate / 20;
            // Early attempts may have too few samples for the span. The frequency is passed in
            // cycles per sample: 440 / 8000 = 0.055.
            return samples.size() >= Count &&
                   amplitudeAt(frequency / Rate, std::span{samples}.last(Count)) > 1500;
        });
    };
    moveMouse(400, 70);
    EXPECT_TRUE(isHeard("a", 261.6));
    press("Return");
    display.xdotool({"key", "Escape"});
    EXPECT_EQ(process->wait(), 0);
    start();
    EXPECT_TRUE(isHeard("e", 440));
}

}  // namespace
}  // namespace gorvel::test
