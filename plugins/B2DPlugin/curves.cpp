// The subdivision of curves. Differences are taken in 64 bits, so that halving always makes a piece smaller.
#include "curves.h"

#include <algorithm>
#include <cstdlib>

namespace gorvel::b2d {
namespace {

// Cuts a curve into pieces that do not turn back in y, and on request not in x either, and then
// halves those that are too high or too flat. The pieces lie on the work buffer's stack. Each
// split overwrites a piece with its first part and pushes the second, so pointers to older pieces
// stay in use while the stack grows.
constexpr int64_t TooHigh = 256;
// At a height of 10, a width of 320 is still left whole and 321 is split.
constexpr int64_t FlattestSlope = 32;

using Axis = Wrapping Point::*;

int64_t distance(Wrapping from, Wrapping to) { return int64_t{to} - from; }

Curve* push(WorkBuffer& buffer, const Curve& curve) {
    auto* piece = reinterpret_cast<Curve*>(buffer.allocateStackWords(WordsIn<Curve>));
    if (piece != nullptr) *piece = curve;
    return piece;
}

// The piece becomes its own first part. Answers the second, or null when there is no room for it.
Curve* split(WorkBuffer& buffer, Curve& piece, Point firstControl, Point joint, Point secondControl) {
    // The second part is pushed first, as it needs the old end. Without room the piece stays as it
    // was.
    Curve* second = push(buffer, {joint, secondControl, piece.end});
    if (second != nullptr) piece = {piece.start, firstControl, joint};
    return second;
}

Point partWay(Point from, Point to, double t) {
    const auto along = [&](Axis axis) {
        // The cast rounds towards the start: from 10 to 3 with t = 0.5, -3.5 becomes -3 and the
        // answer is 7.
        const auto covered = static_cast<int64_t>(static_cast<double>(distance(from.*axis, to.*axis)) * t);
        return static_cast<int32_t>(from.*axis + covered);
    };
    return {along(&Point::x), along(&Point::y)};
}

Point halfWay(Point from, Point to) {
    const auto along = [&](Axis axis) {
        // The shift rounds down, so half way from 10 to 3 is 6.
        return static_cast<int32_t>(from.*axis + (distance(from.*axis, to.*axis) >> 1));
    };
    return {along(&Point::x), along(&Point::y)};
}

// Rounding must not give a part a turning point of its own.
Point keptBetween(Point control, Point from, Point to) {
    return {control.x, std::clamp(control.y, std::min(from.y, to.y), std::max(from.y, to.y))};
}

// Answers the second part, if the piece turns back along the axis.
Curve* splitAtTurningPoint(WorkBuffer& buffer, Curve& piece, Axis axis) {
    const int64_t before = distance(piece.start.*axis, piece.control.*axis);
    const int64_t after = distance(piece.control.*axis, piece.end.*axis);
    // Differences of 0 do not count as turning. Past this line the two have opposite signs, so the
    // divisor below is not 0.
    if (std::min(before, after) >= 0 || std::max(before, after) <= 0) return nullptr;
    buffer.header.splits.atTurningPoint += 1;
    // For 0, 12, 8 along the axis, t is 12 / 16 = 0.75, and `first`, `second` and `joint` all come
    // to 9, the turning point.
    const double t = static_cast<double>(std::abs(before)) / static_cast<double>(std::abs(after - before));
    const Point first = partWay(piece.start, piece.control, t);
    const Point second = partWay(piece.control, piece.end, t);
    const Point joint = partWay(first, second, t);
    return split(buffer, piece, keptBetween(first, piece.start, joint), joint,
                 keptBetween(second, joint, piece.end));
}

void subdivide(WorkBuffer& buffer, Curve& piece) {
    const int64_t height = std::abs(distance(piece.start.y, piece.end.y));
    const int64_t width = std::abs(distance(piece.start.x, piece.end.x));
    // A level piece would count as too flat however often it was halved.
    if (height == 0 || buffer.isStopped()) return;
    if (height >= TooHigh)
        buffer.header.splits.tooHigh += 1;
    else if (width > FlattestSlope * height)
        buffer.header.splits.tooFlat += 1;
    else
        return;

    const Point first = halfWay(piece.start, piece.control);
    const Point second = halfWay(piece.control, piece.end);
    // Heights 0, 100, 300 give controls 50 and 200 and a joint at 125, so the parts are 125 and
    // 175 high.
    Curve* rest = split(buffer, piece, first, halfWay(second, first), second);
    if (rest == nullptr) return;
    subdivide(buffer, piece);
    subdivide(buffer, *rest);
}

}  // namespace

// Answers the pieces where they lie on the stack, the newest first, or nothing if the buffer has
// stopped.
std::span<const Curve> addBezierMonotone(WorkBuffer& buffer, const Curve& curve, bool isMonotoneInX) {
    Curve* oldest = push(buffer, curve);
    if (oldest == nullptr) return {};
    // Called again after subdividing, because the top of the stack has moved by then.
    const auto pieces = [&] { return std::span{reinterpret_cast<Curve*>(buffer.stackTop()), oldest + 1}; };

    Curve* afterTurn = splitAtTurningPoint(buffer, *oldest, &Point::y);
    if (isMonotoneInX) {
        splitAtTurningPoint(buffer, *oldest, &Point::x);
        if (afterTurn != nullptr) splitAtTurningPoint(buffer, *afterTurn, &Point::x);
    }
    const std::span<Curve> monotone = pieces();
    // The span was taken before any halving, so each piece is visited once, the oldest first. The
    // recursion sees to the halves.
    std::for_each(monotone.rbegin(), monotone.rend(), [&](Curve& piece) { subdivide(buffer, piece); });
    return buffer.isStopped() ? std::span<Curve>{} : pieces();
}

}  // namespace gorvel::b2d
