// Another program drags files onto the real one.
#include "tests/support/wine/image_test.h"

namespace gorvel::test {
namespace {

using Dragging = ImageTest;

TEST_F(Dragging, DroppedFilesCanBeReadEvenFromTheSandbox) {
    // Positions in the image's Array, which count from one: X is 4 and Y is 5.
    enum EventWord { Type = 1, Kind = 3, X, Y, FileCount = 7 };
    constexpr int DragType = 3;
    constexpr int DropKind = 4;
    const auto drop = [](const std::string& name, int index) {
        return named("DropPlugin", "primitiveDropRequestFile" + name, nil, index);
    };
    writeFile(gorvel / "second file", "hello");
    const PrivateDisplay display;
    // The image and the dragging program must share this display, or the drag would not find the
    // window.
    launch = {.arguments = {"test.image"}, .display = &display};

    WindowsProcess process = start([&] {
        // The first report goes out only after file access is off, and the drag waits for it. So
        // the files arrive at an image that is already in the sandbox.
        report(named("FilePlugin", "primitiveDisableFileAccess"));
        const Variable event = newObject("Array", 8);
        // Takes events until a drop arrives; the moves of the drag come first and are passed over.
        whileTrue(event.at(Type) != DragType || event.at(Kind) != DropKind, [&] {
            delay(5);
            Expr{nil}.send("nextEventInto:", event);
        });
        report(newArrayOf({event.at(X), event.at(Y), event.at(FileCount)}));
        report(drop("Name", 1));
        const Variable text = "12345";
        // Reads the second file through the handle that the drop gives, over the five characters
        // already in the text. Of the first file only the name is asked, so it need not exist.
        named("FilePlugin", "primitiveFileRead", nil, drop("Handle", 2), text, 1, 5).orStop();
        report(text);
        forever([] { delay(5); });
    });
    awaitReport(process, 0);
    // The client area is in screen coordinates, which the dragging program needs. The event counts
    // from the area's corner, hence 30 and 40 below.
    const ScreenArea area = process.waitForWindow("Gorvel!").clientArea;
    const Outcome drag =
        runWindowsProgram(windowsProgram("drag_source.exe"),
                          {.arguments = {std::to_string(area.left + 30), std::to_string(area.top + 40),
                                         "C:\\first", pathOf("second file")},
                           .display = &display});

    EXPECT_EQ(drag.output, "copied\n");
    EXPECT_EQ(awaitReport(process, 1), arrayOf({30, 40, 2}));
    EXPECT_EQ(awaitReport(process, 2), "C:\\first");
    EXPECT_EQ(awaitReport(process, 3), "hello");
}

}  // namespace
}  // namespace gorvel::test
