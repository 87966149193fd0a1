// Hills at dusk, in curves and gradients by B2DPlugin. The mouse moves the sun.
#include "samples/scenes.h"

namespace gorvel::sample {

namespace {

// Lengths are fractions of the scene's height.
struct Ridge {
    // Level and swell are heights; waves is the phase gained across the width, and speed the phase
    // gained per unit of time, both in radians.
    double level, swell, waves, speed;
    Color crest, foot;
};

// From the back to the front.
constexpr Ridge Ridges[] = {
    {0.62, 0.055, 7.0, 0.10, 0xFFC8608C, 0xFFF0887C},
    {0.71, 0.060, 5.2, 0.18, 0xFF7C4890, 0xFFB05C8C},
    {0.80, 0.055, 4.0, 0.30, 0xFF403070, 0xFF644084},
    {0.91, 0.045, 3.0, 0.50, 0xFF201848, 0xFF342860},
};

void drawStars(const Studio& studio) {
    constexpr int StarCount = 36;
    const Area area = studio.screen.clip();
    forRange(1, StarCount, [&](Expr star) {
        // The fractions of an irrational number's multiples scatter evenly.
        const Variable across = (star * star * 0.7549).send("fractionPart");
        const Variable down = (star * 0.618).send("fractionPart");
        // A lower star is smaller. Even at its smallest the factor stays above 0: 1.4 - 1 - 0.3 =
        // 0.1.
        const Variable radius =
            (sine(studio.time * 2.0 + star) * 0.3 + 1.4 - down) * (area.height + 300) / 700;
        studio.pen.disc(area.at(across, down * 0.34), radius, blend({Clear, Cream}, 0.8));
    });
}

void drawSun(const Studio& studio) {
    const Area area = studio.screen.clip();
    const Position centre = area.at(studio.leanX * 0.4 + 0.5, studio.leanY * 0.2 + 0.47);
    const Variable radius = area.height * 0.13;
    // Ending in Clear lets the glow fade out, so the wash shows no rim.
    const Colors glow{blend({Clear, Amber}, 0.9), blend({Clear, Amber}, 0.4), blend({Clear, Coral}, 0.14),
                      Clear};
    studio.pen.wash(studio.pen.radialGradient(glow, centre, radius * 4));
    studio.pen.disc(centre, radius,
                    studio.pen.linearGradient({Cream, 0xFFFFD488}, centre.y - radius, radius * 2));
}

// The crest is a chain of curves that bend towards points of a wave, and meet half-way between them.
void drawRidge(const Studio& studio, const Ridge& ridge) {
    constexpr int Curves = 16;
    constexpr int StraightSides = 3;
    const Area area = studio.screen.clip();
    // Three points a curve, start, control and end: 48 for the crest and 9 for the sides make 57,
    // just what add fills.
    const Variable points = newObject("Array", 3 * (Curves + StraightSides));
    // Counts in the image: the loop's body is recorded once but runs 16 times, so a C++ counter
    // would not keep up.
    Variable count = 0;
    const auto add = [&](std::initializer_list<Expr> curve) {
        for (const Expr& point : curve) {
            count += 1;
            points.atPut(count, point);
        }
    };
    const Variable wave = block([&](Expr index) {
        const Variable across = (index - 0.5) / Curves;
        // The level also shifts the phase, so that the ridges do not rise and fall together.
        const Variable phase = across * ridge.waves + studio.time * ridge.speed + ridge.level * 40;
        return Pen::point(
            area.at(across, (sine(phase) + sine(phase * 2.3) * 0.4) * ridge.swell + ridge.level));
    });
    // Indices 0 and 17 lie outside the scene, yet are needed: the middle after 0 falls at across 0
    // and the one after 16 at across 1, so the crest runs from edge to edge.
    const Variable middleAfter = block([&](Expr index) {
        const Variable here = wave(index), next = wave(index + 1);
        return (here.send("x") + next.send("x")).div(2).send("@", (here.send("y") + next.send("y")).div(2));
    });
    forRange(1, Curves, [&](Expr index) { add({middleAfter(index - 1), wave(index), middleAfter(index)}); });

    const Variable first = middleAfter(0), last = middleAfter(Curves);
    const Variable bottomRight = Pen::point(area.at(1, 1)), bottomLeft = Pen::point(area.at(0, 1));
    // A curve whose control point repeats an end is straight; these go down the right side, along
    // the bottom and up to the start.
    add({last, last, bottomRight, bottomRight, bottomRight, bottomLeft, bottomLeft, bottomLeft, first});
    const Expr top = area.height * (ridge.level - ridge.swell) + area.top;
    studio.pen.fillOutline(points,
                           studio.pen.linearGradient({ridge.crest, ridge.foot}, top, area.height * 0.22));
}

}  // namespace

Function defineLandscape(Image& image, const Studio& studio) {
    const auto draw = [&] {
        const Area area = studio.screen.clip();
        const Colors sky{0xFF1C1C48, 0xFF4C3484, 0xFFB0548C, Coral, Amber};
        // Back to front, as what comes later paints over what is there.
        studio.pen.wash(studio.pen.linearGradient(sky, area.top, area.height * 0.72));
        drawStars(studio);
        drawSun(studio);
        for (const Ridge& ridge : Ridges) drawRidge(studio, ridge);
    };
    return {image, "drawLandscape", draw};
}

}  // namespace gorvel::sample
