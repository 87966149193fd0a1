// Wide curves against a plain model, which takes every scan line on its own, also above the clip rectangle.
#include <algorithm>
#include <random>

#include "drawing.h"
#include "tests/support/module_test.h"

namespace gorvel::test {
namespace {

// Draws random wide curves with the plugin and, on each scan line, compares its active edge record
// with one computed by a plain model. bandsOf copies the fresh records before processing starts
// and makes a ModelBand of each. A band steps two ModelCurves, one a pen's width below the other,
// and a curve steps its two ModelAxis values by forward differences. Bands keep their progress, so
// their lines must be asked for in rising order.
enum Field {
    Type,
    Length,
    X = 4,
    Y,
    Lines = 7,
    ControlX = 12,
    ControlY,
    EndX,
    EndY,
    Extent = 17,
    Width = 20
};
constexpr int32_t WideCurve = 7;
constexpr int32_t FillsInvalid = 0x10000;

int32_t wrapped(int64_t value) { return static_cast<int32_t>(value); }

struct ModelAxis {
    int32_t position, difference, secondDifference;

    // The curve is cut into 2 * height steps; scale is one step with 24 fractional bits, and
    // squared is its square, put together from 16-bit halves. Height 64 gives 0x20000 and 1024.
    // From 0 through 32 to 64 the difference is then 2^23, half a pixel a step, and 128 steps
    // reach 64. The lower bound of 2 avoids a division by zero at height 0.
    ModelAxis(int64_t start, int64_t control, int64_t end, int32_t height) {
        const int64_t scale = (1 << 24) / std::max(2 * height, 2);
        const int64_t low = scale & 0xFFFF;
        const int64_t high = scale >> 16;
        const int64_t squared = ((low * low >> 16) + 2 * low * high + (high * high << 16)) >> 8;
        position = wrapped(start * 256);
        secondDifference = wrapped((start + end - 2 * control) * squared * 2);
        difference = wrapped(2 * (control - start) * scale + (secondDifference >> 1));
    }

    // The position has 8 fractional bits and the difference 24, hence the rounded shift by 16. The
    // position moves first, as it needs the difference from before this step.
    void move() {
        position += wrapped(int64_t{difference} + 0x8000) >> 16;
        difference = wrapped(int64_t{difference} + secondDifference);
    }
};

struct ModelCurve {
    ModelAxis x, y;

    void advanceTo(int32_t line) {
        // Both axes step together, but y alone decides when to stop. The test of its difference
        // ends the loop where the curve turns upwards and might never reach the line.
        for (; line * 256 > y.position && y.difference >= 0; y.move()) x.move();
    }
};

class ModelBand {
public:
    // From a record that has yet to take its first step.
    explicit ModelBand(const Integers& r)
        : top_(r[Y]),
          height_(r[EndY] - r[Y]),
          width_(r[Width]),
          half_(width_ / 2),
          first_{{r[X], r[ControlX], r[EndX], height_}, {r[Y], r[ControlY], r[EndY], height_}},
          second_(first_) {
        // The edges lie a full width apart: for width 5 they are shifted by +2 and -3 when the
        // curve runs right, and by -2 and +3 when it runs left.
        const bool runsLeft = first_.x.difference < 0;
        first_.x.position += (runsLeft ? -half_ : half_) * 256;
        second_.x.position += (runsLeft ? width_ - half_ : half_ - width_) * 256;
        second_.y.position += width_ * 256;
        finalX_ = r[EndX] - half_ + (runsLeft ? 0 : width_);
        // Without height the first row takes no step in on(), so the final x must be set here.
        if (height_ == 0) first_.x.position = finalX_ * 256;
    }

    // The record's type, x, extent and lines left on a scan line; nothing outside the band. Lines above
    // `firstLine` are caught up with, which leaves the curves one line behind.
    Integers on(int32_t line, int32_t firstLine) {
        const int32_t count = line - top_;
        if (count < 0 || count >= height_ + width_) return {};
        for (; taken_ < count; ++taken_) {
            const int32_t target = line == firstLine ? top_ + taken_ : line;
            // With height 10, nine steps follow the curve; from the tenth on the first edge stands
            // still while the second comes down to its end.
            if (taken_ + 1 < height_)
                first_.advanceTo(target);
            else
                first_.x.position = finalX_ * 256;
            second_.advanceTo(target);
        }
        const auto [left, right] = std::minmax({first_.x.position >> 8, second_.x.position >> 8});
        // Width 5 and height 10 give 15 rows, of which 0, 1 and 12 to 14 are caps.
        const bool isInCap = count < half_ || count >= half_ + height_;
        return {WideCurve | (isInCap ? FillsInvalid : 0), left, std::max(width_, right - left),
                height_ + width_ - count};
    }

private:
    // Members are initialised in this order: first_ needs height_, and second_ copies first_
    // before either is shifted.
    int32_t top_, height_, width_, half_;
    ModelCurve first_, second_;
    int32_t finalX_;
    int32_t taken_ = 0;
};

// By the index of their records.
std::vector<std::pair<int32_t, ModelBand>> bandsOf(const Drawing& drawing) {
    std::vector<std::pair<int32_t, ModelBand>> bands;
    for (int32_t index = 4; index < drawing.word(ObjectWords);
         index += drawing.word(Objects + index + Length))
        if (drawing.word(Objects + index) == WideCurve)
            bands.emplace_back(index, drawing.words(Objects + index, Width + 1));
    return bands;
}

Integers activeBand(const Drawing& drawing, int32_t index) {
    const Integers active = drawing.words(Objects + drawing.word(ObjectWords) + drawing.word(GlobalCount),
                                          drawing.word(ActiveCount));
    // An inactive edge gives the same empty list as ModelBand::on does outside its band, so the
    // two can be compared on any line.
    if (std::ranges::count(active, index) == 0) return {};
    const Integers record = drawing.words(Objects + index, Width);
    return {record[Type], record[X], record[Extent], record[Lines]};
}

GORVEL_MODULE_SUITE(WideCurves, "B2DPlugin");

TEST_P(WideCurves, FollowTheModelOnEveryScanLine) {
    std::mt19937 random{5};
    const auto below = [&](int limit) { return static_cast<int>(random() % limit); };
    size_t compared = 0;
    for (int round = 0; round < (collectsAtEveryAllocation() ? 2 : 300); ++round) {
        Integers points(6);
        // Every third round spreads y over 300 lines; the others keep it below 6, for flat curves
        // that can be lower than the pen is wide.
        for (size_t i = 0; i < points.size(); ++i) points[i] = below(i % 2 == 0 || round % 3 == 0 ? 300 : 6);
        Drawing drawing{400, 1};
        drawing.call("SetClipRect", rectangleOf(0, below(round % 3 == 0 ? 200 : 8) - 6, 400, 400));
        drawing.insist("AddBezierShape", points, 1, Red, 1 + below(12), Blue);
        auto bands = bandsOf(drawing);

        drawing.insist("InitializeProcessing");
        const int32_t firstLine = drawing.word(CurrentY);
        while (!drawing.call("FinishedProcessing").boolean()) {
            drawing.insist("NextGlobalEdgeEntry", drawing.edgeExport);
            const int32_t line = drawing.word(CurrentY);
            for (auto& [index, band] : bands) {
                const Integers expected = band.on(line, firstLine);
                ASSERT_EQ(activeBand(drawing, index), expected) << "round " << round << ", line " << line;
                compared += expected.empty() ? 0 : 1;
            }
            drawing.insist("RenderScanline", drawing.edgeExport, drawing.fillExport);
        }
    }
    // Guards against a run that passes by comparing nothing but empty lists.
    EXPECT_GT(compared, 0U);
}

}  // namespace
}  // namespace gorvel::test
