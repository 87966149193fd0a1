// Opens any bytes as a film, and plays, positions and lists it.
#include <algorithm>

#include "tests/support/machine.h"
#include "tests/support/test_host.h"
#include "tests/support/utilities/files.h"

namespace gorvel::test {
namespace {

// Bounds the time spent on one input, since playVideo divides it by the area of the picture.
constexpr int64_t MostPixelsToPlay = 1 << 18;  // in all the frames of one pass
constexpr int ColorModels = 18;

template <class... Arguments>
Handle mpeg(const std::string& name, const Arguments&... arguments) {
    return Machine::callIn("Mpeg3Plugin", "primitiveMPEG3" + name, nil, arguments...);
}

// The loop index also serves as the colour model, so each frame read tries another one. A picture
// of 352 by 240 has 84480 pixels and gets 262144 / 84480 = 3 frames; one of 1920 by 1080 gives 0,
// which the clamp raises to 1.
void playVideo(const Handle& film, int stream) {
    // A pitch of 64 bytes leaves 8 for each pixel, so 8 rows need 512 bytes, or 128 words.
    constexpr int Side = 8, Pitch = 8 * Side;
    const Handle bits = Machine::make(zeroWords(Side * Pitch / 4));
    const int64_t width = mpeg("VideoWidth", film, stream).integer();
    const int64_t height = mpeg("VideoHeight", film, stream).integer();
    const int64_t frames = std::clamp<int64_t>(MostPixelsToPlay / (width * height), 1, ColorModels);
    for (int frame = 0; frame < frames; ++frame)
        mpeg("ReadFrame", film, bits, 0, 0, width, height, Side, Side, frame, stream, Pitch);
}

void playAudio(const Handle& film, int stream) {
    constexpr int Count = 20000;
    mpeg("ReadAudio", film, zeroBytes(2 * Count), 1, Count, stream);
}

void play(const Handle& film) {
    if (mpeg("HasVideo", film) == true) playVideo(film, 0);
    if (mpeg("HasAudio", film) == true) playAudio(film, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Both are built once and serve all inputs, so the film file is overwritten each time.
    static const Machine machine;
    static const ScratchDirectory scratch;

    // A table of contents could name any file of the machine.
    if (std::string_view{reinterpret_cast<const char*>(data), size}.starts_with("TOCV")) return 0;

    const std::string path = scratch / "film";
    writeFile(path, std::span{data, size});
    const Handle film = mpeg("Open", path);
    play(film);
    mpeg("SeekPercentage", film, 0.4);
    play(film);
    mpeg("GenerateToc", film, size % 2, true, std::string(300, ' '));
    mpeg("Close", film);
    // The host's state outlives the input, and its output would otherwise pile up over the run.
    hostState.output.clear();
    return 0;
}

}  // namespace gorvel::test
