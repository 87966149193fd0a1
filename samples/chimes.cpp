// The synthesiser made visible: a bar for each note, above the wave that goes to the speakers.
#include "samples/scenes.h"

namespace gorvel::sample {

namespace {

// Records a method that paints a gradient, then the bars, then the wave, so that later shapes lie
// on top. Both drawing functions read the clip as the scene's area and place things by fractions
// of it; the heights come from the synthesiser, and for the bars also from the clock, at the time
// a frame is drawn.
constexpr int NoteCount = Synthesiser::NoteCount;
constexpr double Margin = 0.08;  // of the scene's width

Literal barColors(double brightness) {
    Literals colors;
    // Dividing by a double keeps the fraction, which runs from 0 at the first note to 1 at the
    // last.
    for (int note = 0; note < NoteCount; ++note)
        colors.emplace_back(
            blend({Slate, blend({Amber, Coral, Violet, Teal}, note / (NoteCount - 1.0))}, brightness));
    return arrayOf(colors);
}

void drawBars(const Studio& studio) {
    constexpr double Pitch = (1 - 2 * Margin) / NoteCount;
    const Area area = studio.screen.clip();
    const Variable width = area.width * (0.62 * Pitch);
    forRange(1, NoteCount, [&](Expr note) {
        const Variable loudness = studio.synthesiser.loudnessOf(note);
        const Variable sway = sine(studio.time * 1.5 - note * 0.6) * 0.02;
        const Variable length = (0.42 - note * 0.018 + sway + loudness * 0.2) * area.height;
        // Notes count from 1, so subtracting a half puts a bar in the middle of its slot.
        const auto [x, y] = area.at((note - 0.5) * Pitch + Margin, 0.38);
        // Half the shorter side, so a bar shorter than it is wide still gets a radius that fits.
        const Variable radius = width.send("min:", length) / 2;
        const Expr colors = choose(loudness > 0.0, barColors(1), barColors(0.7));
        studio.pen.roundedBox({x - width / 2, y - length / 2, width, length}, radius, colors.at(note));
    });
}

void drawWave(const Studio& studio) {
    constexpr int PointCount = 200;
    const Area area = studio.screen.clip();
    const Variable points = newObject("Array", PointCount);
    forRange(1, PointCount, [&](Expr index) {
        const Variable down = studio.synthesiser.sampleAt(index) * 0.2 + 0.83;
        points.atPut(index, Pen::point(area.at(index * ((1 - 2 * Margin) / PointCount) + Margin, down)));
    });
    studio.pen.stroke(points, 1, Cream);
}

}  // namespace

Function defineChimes(Image& image, const Studio& studio) {
    const auto draw = [&] {
        const Area area = studio.screen.clip();
        studio.pen.wash(studio.pen.linearGradient({0xFF151930, 0xFF282C58}, area.top, area.height));
        drawBars(studio);
        drawWave(studio);
    };
    return {image, "drawChimes", draw};
}

}  // namespace gorvel::sample
