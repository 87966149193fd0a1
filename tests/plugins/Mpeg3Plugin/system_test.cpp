/*
 * Builds one program that opens a film, moves to a frame and a sample, reads both and lists the
 * file, then runs it on Windows and compares its report with what ffmpeg decodes from the same
 * film. The four reports are checked in the order in which the program makes them.
 */
#include <gmock/gmock.h>

#include "color_model.h"
#include "films.h"
#include "tests/support/wine/run_image.h"
#include "tests/support/wine/testbed.h"

namespace gorvel::test {
namespace {

template <class... Arguments>
Expr mpeg(const std::string& name, const Arguments&... arguments) {
    return named("Mpeg3Plugin", "primitiveMPEG3" + name, nil, arguments...);
}

TEST(MpegOnWindows, AFilmIsPositionedDecodedAndListed) {
    constexpr int Width = 72, Height = 56, Frame = 20, FirstSample = 30000, SampleCount = 1000;
    FilmStudio studio;
    const std::string path = studio.shoot(Pictures + Sounds + "-bf 2 -c:a libmp3lame -f vob");

    Image image;
    image.main([&] {
        const Variable film = mpeg("Open", windowsPath(path));
        const Variable bits = Expr{zeroWords(Width * Height)};
        const Variable samples = Expr{zeroBytes(2 * SampleCount)};
        const Variable text = Expr{std::string(4000, ' ')};
        mpeg("SetFrame", film, double{Frame}, 0);
        mpeg("ReadFrame", film, bits, 0, 0, Width, Height, Width, Height, 13, 0, 4 * Width);
        mpeg("SetSample", film, double{FirstSample}, 0);
        mpeg("ReadAudio", film, samples, 1, SampleCount, 0);
        mpeg("GenerateToc", film, 1, true, text);
        report(mpeg("VideoFrames", film, 0));
        report(bits);
        report(samples);
        report(text);
    });
    const ProgramResult result = runOnWindows(image);
    ASSERT_EQ(result.report.size(), 4U) << result.output;

    EXPECT_EQ(result.report[0], 30.0);
    // A frame with chroma halved both ways takes 72 * 56 * 3 / 2 = 6048 bytes, so frame 20 begins
    // at byte 120960.
    const std::string planes = planesOf(path).substr(Frame * Width * Height * 3 / 2);
    EXPECT_GT(likeness(result.report[1].elements<uint32_t>(), planes, Width), 45);
    const auto expected = samplesOf(path, 1);
    const auto samples = result.report[2].elements<int16_t>();
    // The program read channel 1 from sample 30000 on, hence the offset into ffmpeg's full
    // channel. A difference of 3 is allowed because two decoders of lossy sound may round
    // differently.
    for (int i = 0; i < SampleCount; ++i) ASSERT_NEAR(samples.at(i), expected[FirstSample + i], 3) << i;
    EXPECT_THAT(result.report[3].text(),
                testing::HasSubstr("\nSIZE: " + std::to_string(std::filesystem::file_size(path)) +
                                   "\nPACKETSIZE: 2048\nREGION: 0 "));
}

}  // namespace
}  // namespace gorvel::test
