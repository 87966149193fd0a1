// Dynamic programming over a table with a row for each of my points and a column for each of the other's.
#include "stroke_distance.h"

namespace gorvel::genie {
namespace {

constexpr uint32_t CostCap = 0x20000000;

// The weights of the terms, as shifts to the right.
constexpr int PenaltyShift = 10;
constexpr int SkipShift = 7;
constexpr int AngleShift = 6;
constexpr int MatchShift = 11;
constexpr uint32_t LeastAngleFactor = 16;

constexpr uint32_t FullTurn = 360;

struct Cell {
    uint32_t cost;
    uint32_t runCost;
    uint32_t runCount;
};

bool isLess(uint32_t a, uint32_t b) { return static_cast<int32_t>(a) < static_cast<int32_t>(b); }
uint32_t capped(uint32_t cost) { return isLess(cost, CostCap) ? cost : CostCap; }

Cell load(const Row& row, size_t column) {
    return {row.costs[column], row.runCosts[column], row.runCounts[column]};
}

void store(const Row& row, size_t column, Cell cell) {
    row.costs[column] = cell.cost;
    row.runCosts[column] = cell.runCost;
    row.runCounts[column] = cell.runCount;
}

uint32_t squaredDistance(Pair a, Pair b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// Of passing over a segment while the opposite stroke stays at one point.
uint32_t skipCost(const Stroke& stroke, size_t segment, Pair opposite) {
    return (squaredDistance(opposite, stroke.points[segment]) + stroke.squaredLengths[segment]) >> SkipShift;
}

// Of taking my segment i for the other's segment j.
uint32_t matchCost(const Stroke& mine, size_t i, const Stroke& other, size_t j) {
    uint32_t angle = mine.angles[i] - other.angles[j];
    if (isLess(angle, 0)) angle = -angle;
    if (isLess(FullTurn / 2, angle)) angle = FullTurn - angle;
    const uint32_t spread =
        squaredDistance(mine.vectors[i], other.vectors[j]) + squaredDistance(mine.points[i], other.points[j]);
    return spread * ((angle * angle >> AngleShift) + LeastAngleFactor) >> MatchShift;
}

Cell extendRun(Cell from, uint32_t step, uint32_t penalty) {
    const uint32_t increase = from.runCost == 0 ? step : from.runCost + step * from.runCount;
    return {from.cost + increase, penalty + step + from.runCost, from.runCount + 1};
}

// A cell of the first row or column, which is reached by one unbroken run. These are not capped.
Cell edgeCell(uint32_t runCost, uint32_t steps) { return {runCost * steps, runCost, steps + 1}; }

// Ties go to the diagonal, and then to the cell above.
Cell cheapest(uint32_t diagonal, Cell up, Cell left) {
    if (!isLess(up.cost, diagonal) && !isLess(left.cost, diagonal)) return {diagonal, 0, 1};
    return isLess(left.cost, up.cost) ? left : up;
}

}  // namespace

int32_t strokeDistance(const Stroke& mine, const Stroke& other, const Row& row, Settings settings) {
    const uint32_t penalty = settings.isReference ? 0 : settings.maxSize * settings.maxSize >> PenaltyShift;

    // The first step along either edge carries no penalty.
    store(row, 0, {0, 0, 2});
    uint32_t edgeRun = -penalty;
    for (uint32_t j = 1; j <= other.segmentCount(); ++j) {
        edgeRun += penalty + skipCost(other, j - 1, mine.points[0]);
        store(row, j, edgeCell(edgeRun, j));
    }

    Cell cell{};
    edgeRun = -penalty;
    for (uint32_t i = 1; i <= mine.segmentCount(); ++i) {
        uint32_t diagonalBase = row.costs[0];
        edgeRun += penalty + skipCost(mine, i - 1, other.points[0]);
        store(row, 0, edgeCell(edgeRun, i));
        for (uint32_t j = 1; j <= other.segmentCount(); ++j) {
            const Cell up = extendRun(load(row, j), skipCost(mine, i - 1, other.points[j]), penalty);
            const Cell left = extendRun(load(row, j - 1), skipCost(other, j - 1, mine.points[i]), penalty);
            const uint32_t diagonal =
                settings.isReference ? CostCap : diagonalBase + matchCost(mine, i - 1, other, j - 1);
            cell = cheapest(diagonal, up, left);
            diagonalBase = row.costs[j];
            store(row, j, {capped(cell.cost), capped(cell.runCost), cell.runCount});
        }
    }
    return static_cast<int32_t>(cell.cost);
}

}  // namespace gorvel::genie
