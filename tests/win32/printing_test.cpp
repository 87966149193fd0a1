// Printing to a real queue. Its PostScript goes to a file, from which Ghostscript makes the page.
#include "tests/win32/picture.h"

namespace gorvel::test {
namespace {

// Installs a test printer whose output lands in job.ps, prints forms from a running image, and
// samples the rendered page to compare colours with the Picture that the form was made from. A
// printer has to be added before a print can succeed, and the tests use its absence as a case of
// its own. Each print also checks whether the form's own bits stayed as they were, where the form
// is still at hand.
constexpr char PrinterDescription[] = R"ppd(*PPD-Adobe: "4.3"
*NickName: "Test printer"
*LanguageLevel: "2"
*ColorDevice: True
*DefaultResolution: 72dpi
*DefaultPageSize: Letter
*PageSize Letter: "<</PageSize[612 792]>>setpagedevice"
*ImageableArea Letter: "0 0 612 792"
*PaperDimension Letter: "612 792"
*DefaultFont: Courier
*Font Courier: Standard "(001.004)" Standard ROM
)ppd";

// Must match the page size in the description. Rendered at 72 dots per inch, one pixel is one
// point.
constexpr int PageWidth = 612;

// Builds an expression that the image evaluates: true if the primitive did not fail. The
// resolutions are in pixels per inch, so a smaller number prints a larger form.
Expr print(const Expr& form, double horizontal, double vertical, bool landscape = false) {
    return !primitive(232, form, horizontal, vertical, landscape).is(failure);
}

class Printing : public AlteredProgram {
protected:
    // Removing first gives a known start even if an earlier run ended before its destructor.
    Printing() { runPeer({"removePrinter"}); }
    ~Printing() override { runPeer({"removePrinter"}); }

    void addPrinter() const {
        writeFile(installation / "printer.ppd", PrinterDescription);
        ASSERT_EQ(runPeer({"addPrinter", pathOf("printer.ppd"), pathOf("job.ps")}).status, 0);
    }

    // Each call overwrites the same image file and runs it to its end. The alteration reaches the
    // program through its environment.
    std::string outputOf(const Statements& main, const std::string& alteration = "none") const {
        saveImage([&] { main(); });
        return run({.environment = {{"ALTERATION", alteration}}}).output;
    }

    // The colour in the middle of each cell of a grid that starts in the page's top left corner. In points.
    std::vector<uint32_t> colorsOnPage(const Picture& picture, int cellWidth, int cellHeight) const {
        // The device writes bare pixels without a header, three bytes each, so a position can be
        // computed directly.
        const std::string page =
            runTool({"gs", "-q", "-dBATCH", "-dNOPAUSE", "-sDEVICE=bitrgb", "-dGrayValues=256", "-r72",
                     "-sOutputFile=-", installation / "job.ps"});
        std::vector<uint32_t> colors;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                // Sampling the middle keeps clear of blurred or rounded cell edges. With cells of
                // 12 by 24, x = 1 and y = 0 is row 12, column 18: 3 * (12 * 612 + 18) = 22086.
                const int first =
                    3 * ((y * cellHeight + cellHeight / 2) * PageWidth + x * cellWidth + cellWidth / 2);
                // char may be signed; without the cast to uint8_t a level above 127 would turn
                // into a huge number.
                const auto level = [&](int channel) { return uint32_t{uint8_t(page.at(first + channel))}; };
                colors.push_back(level(0) << 16 | level(1) << 8 | level(2));
            }
        }
        return colors;
    }
};

TEST_F(Printing, AFormComesOutUprightAtItsResolution) {
    addPrinter();
    for (const int depth : {1, 4, 8, 16, 32}) {
        const Picture picture = Picture::random(37, 20, depth, 1);
        const std::string output = outputOf([&] {
            const Variable form = picture.form();
            // 6 pixels per inch across and 3 down make each pixel 12 by 24 points, so 37 by 20
            // pixels take 444 by 480 and fit the page. The unequal sides would show a swap of the
            // two resolutions.
            const Variable hasPrinted = print(form, 72.0 / 12, 72.0 / 24);
            show(hasPrinted, hasBitsOf(form, picture));
        });
        ASSERT_EQ(output, "true true\n" + ShutDown) << depth;
        EXPECT_EQ(colorsOnPage(picture, 12, 24), picture.colors()) << depth;
        EXPECT_THAT(readTextFile(installation / "job.ps"), HasSubstr("%%Title: Gorvel Print Job"));
    }

    outputOf([] { print(formOf(8, 8, 8), 72, 72, true); });
    EXPECT_THAT(readTextFile(installation / "job.ps"), HasSubstr("%%Orientation: Landscape"));
}

TEST_F(Printing, WhatCannotBePrintedFails) {
    const Picture picture = Picture::random(37, 20, 8, 1);
    // Runs before addPrinter, while the constructor has left no printer.
    EXPECT_EQ(outputOf([&] { show(print(picture.form(), 72, 72)); }),
              "No printer configured\nfalse\n" + ShutDown);

    addPrinter();
    // All three prints run before show writes its line. The message about the depth ends without a
    // newline, so the first "false" follows it directly.
    EXPECT_EQ(outputOf([&] {
                  show(print(picture.form(), 0, 72), print(picture.form(), 72, -1),
                       print(formOf(8, 8, 2), 72, 72));
              }),
              "Color depth 2 not supportedfalse false false\n" + ShutDown);
    const auto printAndCheck = [&] {
        const Variable form = picture.form();
        const Variable hasPrinted = print(form, 72, 72);
        show(hasPrinted, hasBitsOf(form, picture));
    };
    // The second value must stay true: a failed print, too, has to leave the form's bits as it
    // found them.
    EXPECT_THAT(outputOf(printAndCheck, "no stretching"),
                ContainsRegex("^StretchDIBits failed \\(8\\) -- .*false true\n"));
}

}  // namespace
}  // namespace gorvel::test
