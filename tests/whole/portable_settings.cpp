// Plausible objects for the portable modules, where the sweep would not come upon them by itself.
#include <algorithm>

#include "tests/plugins/Gorvel3D/stage.h"
#include "tests/plugins/JPEGReadWriter2Plugin/jpeg_calls.h"
#include "tests/support/utilities/files.h"
#include "tests/whole/setting.h"

namespace gorvel::test {
namespace {

std::vector<uint8_t> sampleFile(const std::string& name) {
    return readFile(std::filesystem::path{GORVEL_FUZZ_DIRECTORY} / name);
}

// The mesh appears both whole and as its separate parts, since a primitive may take either.
Literals scenes() {
    constexpr uint32_t Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF;
    const Stage stage{
        16, 16, {.faces = 8, .edges = 16, .attributes = 32, .activeEdges = 16, .addedEdges = 16}};
    // The second vertex, at x = 20, lies beyond the 16 of the stage, so the triangle crosses its
    // border. The indices count from one.
    const Mesh mesh{
        {stage.vertexAt(1, 1, 0.5, Red), stage.vertexAt(20, 3, 0.5, Green), stage.vertexAt(4, 14, 0.5, Blue)},
        {1, 2, 3}};
    return {stage.state.literal(),
            stage.objectsOf({mesh}).literal(),
            arrayOf({Texture{2, 2, {Red, Green, Blue, 0}}.form()}),
            wordsOf(mesh.vertices),
            wordsOfOne(mesh.vertices[0]),
            mesh.indices,
            Stage::arrayFor(mesh),
            mesh.type,
            wordsOfOne(b3d::B3DMaterial{}),
            arrayOf({std::vector(32, 0.7F)}),
            "BitBltPlugin"};
}

Literals pictures() {
    const Literal file = sampleFile("JPEGReadWriter2Plugin/corpus/baseline.jpg");
    const Handle record = Machine::make(zeroBytes(DecompressionSize));
    // Fills the record from the file's header. This has to come before the questions about width
    // and height below, and before the record is copied into the answer.
    Machine::callIn(JpegModule, ReadHeader, nil, record, file, zeroBytes(ErrorRecordSize));
    const auto side = [&](const char* name) {
        return Machine::callIn(JpegModule, name, nil, record).integer();
    };
    // The form at the end has the size of the picture in the file, so a call that combines it with
    // the record finds dimensions that agree.
    return {file,
            record.literal(),
            zeroBytes(CompressionSize),
            zeroBytes(ErrorRecordSize),
            zeroBytes(2048),
            formOf(side("primImageWidth"), side("primImageHeight"), 16)};
}

Literals films() {
    // The file must exist before the module can open it. Its bare name puts it in the current
    // directory, and lets it pass namesStayInside when the sweep uses it as an operand.
    writeFile("film", sampleFile("Mpeg3Plugin/corpus/program1.mpg"));
    return {"film", Machine::callIn("Mpeg3Plugin", "primitiveMPEG3Open", nil, "film").literal(),
            zeroWords(1024)};
}

Literals blitObjects() {
    constexpr int Store = 3, Blend = 30;
    // The rectangle of 30 by 6 is taken from 2, 0 and put at 1, 1, which keeps it within both
    // forms of 40 by 8.
    const auto blit = [](int rule, int sourceDepth, const Literal& map) {
        Literals fields{formOf(40, 8, 32),
                        formOf(40, 8, sourceDepth),
                        zeroWords(2),
                        rule,
                        1,
                        1,
                        30,
                        6,
                        2,
                        0,
                        0,
                        0,
                        40,
                        8,
                        map};
        // The corners of a warp.
        for (const int coordinate : {0, 0, 0, 0, 8, 0, 40, 8, 0, 40, 0, 0})
            fields.emplace_back(coordinate << 14);
        // Fifteen fields for a plain copy are followed by twelve for the warp: four corners of
        // three coordinates each, with 14 bits of fraction. They are the corners of the 40 by 8
        // form, where 8 becomes 8 << 14 = 131072.
        return instanceOf("BitBlt", fields);
    };
    // A source of depth 1 has two pixel values, so its map has two entries.
    return {blit(Store, 32, nil), blit(Blend, 32, nil), blit(Store, 1, zeroWords(2)),
            arrayOf(Literals(256, 1)), arrayOf(Literals(258, 1))};
}

Literals fourierTransforms() {
    // The size 8 is 2 to the power 3. The list {2, 5, 4, 7} holds the swaps of a bit reversal,
    // counted from one: of the positions 0 to 7, 1 (001) changes with 4 (100), and 3 (011) with 6
    // (110).
    return {instanceOf("FFT", {3, 8, std::vector(3, 0.5F), std::vector<uint32_t>{2, 5, 4, 7},
                               std::vector(8, 1.0F), std::vector(8, 2.0F)})};
}

Literals jpegComponents() {
    const Literal component =
        instanceOf("Component", {0, 0, 1, 1, arrayOf({zeroWords(64)}), 1, 1, 1, 8, 8, 0});
    // A table of one bit, either value of which stands for the symbol 0.
    const std::vector<uint32_t> table{1 << 24, 0, 0, 0};
    // The lone component and the array of three serve calls that take either form. The stream
    // stands at 0 and ends at 16, the size of its bytes.
    return {component, arrayOf({component, component, component}), zeroWords(3), table,
            instanceOf("Stream", {zeroBytes(16), 0, 16, 0, 0})};
}

Literals adpcmCodecs() {
    // The codecs differ in their first two fields alone: plain numbers in one, and arrays of two
    // 16-bit values in the other.
    const auto codec = [](const Literal& predicted, const Literal& stepIndex) {
        return instanceOf(
            "Codec", {predicted, stepIndex, 8, 7, 4, 15, 0, 0, 0, zeroBytes(64), zeroWords(32), zeroWords(32),
                      0, 4, std::vector<int16_t>(89, 7), std::vector<int16_t>(8, 2)});
    };
    return {codec(0, 0), codec(std::vector<int16_t>(2), std::vector<int16_t>(2))};
}

Literals speakers() {
    return {instanceOf("Klatt", {std::vector(120, 0.25F),
                                 nil,
                                 100.0,
                                 80,
                                 0,
                                 40,
                                 0,
                                 0.5,
                                 0.5,
                                 0.5,
                                 0.5,
                                 0.5,
                                 0.5,
                                 0.5,
                                 0.5,
                                 0.5,
                                 0,
                                 0,
                                 17,
                                 5,
                                 100,
                                 8000}),
            std::vector(52, 100.0F)};
}

Literals gsmStates() {
    // The module makes the state itself, so the copy has the size and layout that it expects. The
    // 320 samples are two GSM frames of 160.
    return {Machine::callIn("SoundCodecPrims", "primitiveGSMNewState").literal(),
            std::vector<int16_t>(320, 99)};
}

// Frequency modulation, a loop, a plucked string, plain samples, and reverb.
Literals voices() {
    // Positions in the samples are fixed-point numbers with 15 bits of fraction, so 16 * One is
    // the length of the 16 samples.
    constexpr int One = 1 << 15;
    const Literal samples = std::vector<int16_t>(16, 1000);
    // Puts the eight leading fields in front, so a caller's list starts with the ninth. The last
    // of the eight is a count for most voices, but the reverb keeps its list of delays there.
    const auto voice = [&](const Literal& count, Literals fields) {
        fields.insert(fields.begin(), {nil, nil, nil, One, 1, One, nil, count});
        return instanceOf("Voice", fields);
    };
    const Literal taps = std::vector<int32_t>{2, 5};
    return {voice(100, {samples, 16 * One, 0, One, nil, nil, One, 0, One}),
            voice(100, {10, nil, samples, samples, nil, nil, nil, nil, 16, 12, 2048, 512, 700}),
            voice(100, {samples, One, One, 8 * One}), voice(100, {samples, nil, 16, 2 * One, 0, One}),
            voice(taps, {taps, 2, 8, 1, samples, samples})};
}

Literals zipStreams() {
    constexpr size_t HashSize = 32768, LiteralCodes = 286, DistanceCodes = 30;
    // The text is 40 characters long, which the window below repeats as its end. "to be" occurs at
    // 0 and again at 13, so there is a match to be found.
    const Literal text = "to be or not to be, that is the question";
    const Literal tree =
        instanceOf("Tree", {std::vector<uint32_t>(LiteralCodes, 9), zeroWords(LiteralCodes)});
    // A table of one bit, which stands for a literal or for the shortest match.
    const std::vector<uint32_t> table{1 << 24, 0, 'a', 3};
    // Two of the streams differ only in holding bytes or words, and both end at 8, within either.
    return {instanceOf("Window", {text, 40, nil, nil, zeroWords(HashSize), zeroWords(HashSize), 0, 0, nil,
                                  zeroBytes(16), zeroWords(16), zeroWords(LiteralCodes),
                                  zeroWords(DistanceCodes), 0, 0}),
            instanceOf("Writer", {zeroBytes(64), 0, nil, nil, 0, 0}),
            instanceOf("Stream", {text, 0, 8}),
            instanceOf("Stream", {zeroWords(8), 0, 8}),
            instanceOf("Reader", {zeroBytes(1024), 0, 8, 0, 0, 0, zeroBytes(8), 0, 8}),
            tree,
            table};
}

Literals largeIntegers() {
    Literals numbers{-(int64_t{1} << 40), zeroBytes(64), zeroWords(80), zeroWords(5)};
    // With all bits set, a carry runs through the whole number: adding 1 to four such bytes needs
    // a fifth.
    for (const size_t digits : {4, 9, 13})
        numbers.push_back(largeInteger(false, std::vector<uint8_t>(digits, 0xFF)));
    return numbers;
}

// Three points, each as two 32-bit integers: 0, 0, then 5, 5, then 9, 0.
Literals strokes() { return {wordObject("PointArray", std::vector<int32_t>{0, 0, 5, 5, 9, 0})}; }

// Doubles both coordinates and adds 1, so 3, 4 becomes 7, 9. The determinant is 4, so the matrix
// can also be inverted.
Literals matrices() { return {std::vector{2.0F, 0.0F, 1.0F, 0.0F, 2.0F, 1.0F}}; }

// There is no power manager.
Setting programSetting() { return {.neverSucceeding = {"primitiveDisablePowerManager"}}; }

// Only the function's address is captured. The objects are made when the sweep runs prepare, which
// must wait until the module has started, since some of these functions call it.
std::function<Setting()> settingWith(Literals (*prepare)()) {
    return [=] { return Setting{.prepare = prepare}; };
}

// An engine remembers its blitter's name, and will not load again if that is no module.
Setting engineSetting(const char* module, Literals (*prepare)()) {
    // The lambda keeps the pointer and not the text, so the module's name must outlive the
    // setting, as a string literal does.
    return {.prepare = prepare, .tidy = [=](const Literals&) {
                Machine::callIn(module, "primitiveSetBitBltPlugin", nil, "BitBltPlugin");
            }};
}

Setting sceneSetting() {
    Setting setting = engineSetting("Gorvel3D", scenes);
    // The module reckons with where objects lie in the heap, and bodies lent from elsewhere would
    // upset that.
    setting.needsBodiesInTheHeap = true;
    return setting;
}

Setting largeIntegerSetting() {
    return {.prepare = largeIntegers,
            .costly = {"primDigitBitShift", "primDigitBitShiftMagnitude", "_primDigitBitShift"}};
}

Setting mpegSetting() {
    return {.prepare = films, .isHarmless = [](std::string_view function, const Literals& operands) {
                const bool takesNames =
                    function.ends_with("Open") || function.ends_with("Sig") || function.ends_with("Toc");
                // A function without names is let through whatever its operands are. One that
                // takes names is refused if a byte operand could lead out of the directory.
                return !takesNames || namesStayInside(operands);
            }};
}

}  // namespace

bool namesStayInside(const Literals& operands) {
    return std::ranges::all_of(operands, [](const Literal& operand) {
        if (operand.kind() != Literal::Kind::Bytes) return true;
        // Stricter than it needs to be: "film" passes, while "film.mpg" is refused for its dot.
        // The colon keeps out drive letters.
        return std::string{operand.data().begin(), operand.data().end()}.find_first_of("./\\:") ==
               std::string::npos;
    });
}

Settings portableSettings() {
    // The empty name stands for the program itself. The values are functions, so a setting is only
    // built when its module's turn comes.
    return {{"", programSetting},
            {"ADPCMCodecPlugin",
             [] { return Setting{.prepare = adpcmCodecs, .neverSucceeding = {"primitiveEncodeStereo"}}; }},
            {"B2DPlugin", [] { return engineSetting("B2DPlugin", drawingEngines); }},
            {"BitBltPlugin", settingWith(blitObjects)},
            {"Klatt", settingWith(speakers)},
            {"Matrix2x3Plugin", settingWith(matrices)},
            {"SoundCodecPrims", settingWith(gsmStates)},
            {"SoundGenerationPlugin", settingWith(voices)},
            {"DSAPrims", settingWith(largeIntegers)},
            {"LargeIntegers", largeIntegerSetting},
            {"GeniePlugin", settingWith(strokes)},
            {"ZipPlugin", settingWith(zipStreams)},
            {"FFTPlugin", settingWith(fourierTransforms)},
            {"JPEGReaderPlugin", settingWith(jpegComponents)},
            {"Gorvel3D", sceneSetting},
            {JpegModule, settingWith(pictures)},
            {"Mpeg3Plugin", mpegSetting}};
}

}  // namespace gorvel::test
