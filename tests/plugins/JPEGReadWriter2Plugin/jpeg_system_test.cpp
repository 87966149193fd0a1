// The library as it is built for Windows, where leaving it after an error unwinds the stack in the system's
// way.
#include <gtest/gtest.h>

#include "jpeg_calls.h"
#include "tests/support/utilities/pictures.h"
#include "tests/support/wine/run_image.h"

namespace gorvel::test {
namespace {

TEST(JpegInTheProgram, SurvivesAnErrorAndDecodesAsDjpegDoes) {
    const std::string data = runTool({"cjpeg"}, toPpm(samplePicture(40, 24)));
    Image image;
    image.main([&] {
        const Variable record = zeroBytes(DecompressionSize);
        const Variable errors = zeroBytes(ErrorRecordSize);
        const Variable form = formOf(40, 24, 32);
        named(JpegModule, ReadHeader, nil, record, "nonsense", errors).orStop();
        report(errors.at(21) != 0);
        named(JpegModule, ReadHeader, nil, record, data, errors).orStop();
        named(JpegModule, ReadImage, nil, record, data, form, false, errors).orStop();
        report(form.field(0));
    });
    EXPECT_EQ(runOnWindows(image).report, (Literals{true, fromPnm(runTool({"djpeg", "-pnm"}, data)).pixels}));
}

}  // namespace
}  // namespace gorvel::test
