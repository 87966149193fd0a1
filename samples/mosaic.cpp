// A floor of tiles, laid by blits and turned by a warp: all BitBltPlugin. The mouse tips it.
#include "samples/scenes.h"
#include "samples/stencil.h"

namespace gorvel::sample {

namespace {

constexpr int TileSize = 56;
constexpr int TilesEachWay = 16;
constexpr int FloorSize = TileSize * TilesEachWay;

// Each tile is a quarter of a disc on a darker ground.
void layTiles(const Canvas& floor) {
    const Literal disc = stencilOf(2 * TileSize, 2 * TileSize, [](double x, double y) {
        return TileSize - std::hypot(x - TileSize, y - TileSize);
    });
    const Variable grounds = arrayOf({plain(Navy), plain(Slate), plain(Night)});
    const Variable inks = arrayOf({inkOf(Amber), inkOf(Coral), inkOf(Violet), inkOf(Teal), inkOf(Cream)});

    // Lehmer's generator, with a modulus small enough for SmallIntegers.
    Variable seed = 2;
    const Variable randomBelow = block([&](Expr limit) {
        seed = seed * 75 % 65537;
        return (seed >> 4) % limit;
    });

    floor.resize(FloorSize, FloorSize);
    forRange(0, TilesEachWay * TilesEachWay - 1, [&](Expr index) {
        const Area tile{index % TilesEachWay * TileSize, index.div(TilesEachWay) * TileSize, TileSize,
                        TileSize};
        floor.fill(tile, grounds.at(randomBelow(grounds.size()) + 1));
        floor.stamp(tile, disc, {randomBelow(2) * TileSize, randomBelow(2) * TileSize},
                    inks.at(randomBelow(inks.size()) + 1));
    });
}

}  // namespace

Function defineMosaic(Image& image, const Studio& studio) {
    const Canvas floor{image};
    const auto draw = [&] {
        ifTrue(floor.bounds().width == 0, [&] { layTiles(floor); });

        // No corner of the view, however it is tipped, may reach beyond the floor.
        constexpr double MostTip = 0.2;
        constexpr double Reach = FloorSize / 2.0 / (1 + 2 * MostTip);
        const Area area = studio.screen.clip();
        const Variable diagonal =
            (area.width * area.width + area.height * area.height).send("asFloat").send("sqrt");
        const Variable scale = (sine(studio.time * 0.4) * 0.12 + 0.87) * Reach / diagonal;
        const Variable angle = studio.time * 0.12 + 0.3;
        const Variable turnX = cosine(angle) * scale, turnY = sine(angle) * scale;

        const auto corner = [&](int across, int down) -> Position {
            const Variable tip = 1.0 - (studio.leanX * across + studio.leanY * down) * MostTip;
            const Variable x = tip * area.width * across, y = tip * area.height * down;
            return {x * turnX - y * turnY + FloorSize / 2, x * turnY + y * turnX + FloorSize / 2};
        };
        studio.screen.warp(area, floor.form(), {corner(-1, -1), corner(-1, 1), corner(1, 1), corner(1, -1)},
                           Rule::Replace);
    };
    return {image, "drawMosaic", draw};
}

}  // namespace gorvel::sample
