// Playing a film of DVD quality, from opening it to its last frame or sample.
#include "bench/harness/suite.h"
#include "tests/plugins/Mpeg3Plugin/films.h"
#include "tests/support/machine.h"

namespace gorvel::bench {
namespace {

using namespace test;

// Times the Mpeg3 plugin as it decodes a generated film of ten seconds, its pictures and its sound
// in separate measures. Each play opens the film anew and reads until the plugin reports the end,
// so opening is part of the time. The pictures are judged against real time and also shown beside
// ffmpeg, while the sound has no peer.
constexpr int Width = 720;
constexpr int Height = 576;
constexpr int Seconds = 10;
constexpr int Form32Model = 13;

// The film is made on the first call and its path kept, so all the measures play the same one.
const std::string& filmPath() {
    static FilmStudio studio;
    static const std::string path = studio.shoot(
        "-f lavfi -i testsrc2=s=720x576:r=25,noise=alls=6:allf=t -f lavfi -i anoisesrc -ac 2 -c:a libmp3lame "
        "-g 12 -bf 2 -b:v 6M -f vob -t " +
        std::to_string(Seconds));
    return path;
}

void playVideo() {
    const Machine machine{"Mpeg3Plugin"};
    const Handle film = machine.call("primitiveMPEG3Open", nil, filmPath());
    // One word for each of the 414,720 pixels, in rows of 4 * 720 = 2880 bytes, the last argument
    // of the read.
    const Handle bits = Machine::make(zeroWords(Width * Height));
    while (machine.call("primitiveMPEG3EndOfVideo", nil, film, 0) == false) {
        if (machine.call("primitiveMPEG3ReadFrame", nil, film, bits, 0, 0, Width, Height, Width, Height,
                         Form32Model, 0, 4 * Width) != 0)
            throw std::runtime_error{"a frame could not be read"};
    }
}

void playAudio() {
    constexpr int Count = 4096;
    const Machine machine{"Mpeg3Plugin"};
    const Handle film = machine.call("primitiveMPEG3Open", nil, filmPath());
    const Handle samples = Machine::make(zeroBytes(2 * Count));
    while (machine.call("primitiveMPEG3EndOfAudio", nil, film, 0) == false) {
        // Two reads of the same count serve the film's two channels, 0 and then 1. The second
        // overwrites the first in the buffer, which has two bytes for each sample.
        machine.call("primitiveMPEG3ReadAudio", nil, film, samples, 0, Count, 0);
        machine.call("primitiveMPEG3ReReadAudio", nil, film, samples, 1, Count, 0);
    }
}

void playWithFfmpeg() {
    // The sound is left out and the frames are discarded after their conversion to bgra, which
    // leaves the work that playVideo does.
    runTool({"ffmpeg", "-v", "error", "-threads", "1", "-filter_threads", "1", "-i", filmPath(), "-an",
             "-pix_fmt", "bgra", "-f", "null", "-"});
}

// Making the film is not part of any measure.
Measure playing(void (*play)()) {
    return [play] {
        filmPath();
        return timed(play)();
    };
}

}  // namespace

void declareBenchmarks(Suite& suite) {
    // Four times faster than ten seconds leaves 2.5 s for the film.
    suite.add({"mpeg/720x576 to 32 bits", playing(playVideo), "real time", fixed(Seconds), timesFaster(4)});
    suite.add(
        {"mpeg/720x576 beside a player", playing(playVideo), "ffmpeg, one thread", playing(playWithFfmpeg)});
    suite.add({"mpeg/10 s of layer III stereo", playing(playAudio)});
}

}  // namespace gorvel::bench
