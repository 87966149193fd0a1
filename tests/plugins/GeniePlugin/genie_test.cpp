/*
 * Compares the distance between two strokes, as the primitive computes it, with a model that fills
 * a whole table of edit costs. A stroke of n segments is packed by operandsOf into the operands
 * that the primitive expects, and random strokes go through both. The remaining tests use lengths
 * that exceed the cap on stored costs, and operands that are wrong one at a time, where the
 * message tells which check refused them.
 */
#include <algorithm>
#include <random>
#include <vector>

#include "tests/plugins/GeniePlugin/distance_name.h"
#include "tests/support/module_test.h"
#include "tests/support/test_host.h"

namespace gorvel::test {
namespace {

using Numbers = std::vector<int32_t>;

// The highest cost that the primitive leaves in a row. The model also uses it as the price of a
// diagonal step where that step is not allowed.
constexpr int Cap = 0x20000000;

// For n segments there are 2n + 2 point coordinates, 2n vector coordinates, n squared lengths and
// n angles in degrees. The model relies on these sizes without checking them.
struct Stroke {
    Numbers points, vectors, lengths, angles;
};

// The order is that of the primitive's name, with the receiver at 0. Tests replace operands by
// these positions. A row has one cell more than b has segments, for the empty beginning.
Literals operandsOf(const Stroke& a, const Stroke& b, int sizeAndFlag) {
    const Literal row = zeroWords(b.angles.size() + 1);
    return {nil,
            wordObject("PointArray", a.points),
            wordObject("PointArray", b.points),
            a.vectors,
            b.vectors,
            a.lengths,
            b.lengths,
            a.angles,
            b.angles,
            sizeAndFlag,
            row,
            row,
            row};
}

int apart(const Numbers& a, int i, const Numbers& b, int j) {
    const int x = a[2 * i] - b[2 * j];
    const int y = a[2 * i + 1] - b[2 * j + 1];
    return x * x + y * y;
}

// The whole table, for numbers too small to wrap or be capped.
int modelDistance(const Stroke& a, const Stroke& b, int maxSize, bool isReference) {
    struct Cell {
        int cost, run, count;
    };
    const int m = std::ssize(a.angles);
    const int n = std::ssize(b.angles);
    const int penalty = isReference ? 0 : maxSize * maxSize / 1024;
    const auto down = [&](int i, int j) {
        return (apart(a.points, i - 1, b.points, j) + a.lengths[i - 1]) / 128;
    };
    const auto across = [&](int i, int j) {
        return (apart(a.points, i, b.points, j - 1) + b.lengths[j - 1]) / 128;
    };
    // A run of steps in one direction gets dearer as it goes on. With a penalty of 1 and two steps
    // of d = 3 after a diagonal cell of cost 10, the cells are {13, 4, 2} and then {23, 8, 3}.
    const auto move = [&](Cell from, int d) {
        return Cell{from.cost + from.run + d * (from.run == 0 ? 1 : from.count), penalty + d + from.run,
                    from.count + 1};
    };
    std::vector table(m + 1, std::vector<Cell>(n + 1));
    // Starting at minus the penalty makes the first step free of it. With a penalty of 1 and steps
    // of 3, the run is 3 and then 7, and the costs are 3 and 14.
    for (int j = 1, run = -penalty; j <= n; ++j)
        table[0][j] = {(run += penalty + across(0, j)) * j, run, j + 1};
    for (int i = 1, run = -penalty; i <= m; ++i)
        table[i][0] = {(run += penalty + down(i, 0)) * i, run, i + 1};
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j) {
            // Angles go round the circle, so a turn of 350 degrees counts as 10.
            const int turn = std::abs(a.angles[i - 1] - b.angles[j - 1]);
            const int angle = std::min(turn, 360 - turn);
            const int spread =
                apart(a.vectors, i - 1, b.vectors, j - 1) + apart(a.points, i - 1, b.points, j - 1);
            const int diagonal = table[i - 1][j - 1].cost + spread * (angle * angle / 64 + 16) / 2048;
            const Cell moves[] = {Cell{isReference ? Cap : diagonal, 0, 1}, move(table[i - 1][j], down(i, j)),
                                  move(table[i][j - 1], across(i, j))};
            // Among equal costs the first one wins: diagonal, then down, then across. The order
            // matters because run and count differ between them and affect later cells.
            table[i][j] = *std::ranges::min_element(moves, {}, &Cell::cost);
        }
    return table[m][n].cost;
}

const Stroke Line{{0, 0, 100, 0}, {100, 0}, {10000}, {0}};

GORVEL_MODULE_SUITE(Strokes, "GeniePlugin");

TEST_P(Strokes, AreAsFarApartAsTheWholeTableSays) {
    std::mt19937 random{1};
    for (int round = 0; round < 600; ++round) {
        // On a small grid, ties are common.
        const int size = round % 3 == 0 ? 16 : 200;
        const auto numbers = [&](size_t count, int limit) {
            Numbers result(count);
            std::ranges::generate(result, [&] { return random() % limit; });
            return result;
        };
        const auto stroke = [&](size_t n) {
            return Stroke{numbers(2 * n + 2, size), numbers(2 * n, size), numbers(n, size * size),
                          numbers(n, 360)};
        };
        const Stroke a = stroke(1 + random() % 9);
        const Stroke b = stroke(1 + random() % 9);
        // The lowest bit is the reference flag and the rest is the maximum size: 4 * 16 + 1 = 65
        // stands for 32 with the flag set.
        ASSERT_EQ(callWith(Distance, operandsOf(a, b, 4 * size + round % 2)),
                  modelDistance(a, b, 2 * size, round % 2 != 0));
    }
    EXPECT_EQ(callWith(Distance, operandsOf(Line, Line, 200)), 0);
    EXPECT_EQ(call("primVersionNO"), 2000);
}

TEST_P(Strokes, StoredCellsAreCappedButTheAnswerIsNot) {
    const Stroke point{Numbers(4), Numbers(2), {1 << 30}, {0}};
    // Only the last cell passes the cap, so the model still holds.
    const Stroke path{Numbers(22), Numbers(20), Numbers(10, 1 << 30), Numbers(10)};
    // A step across costs 2^30 / 128 = 2^23, and the cap is 64 times that. The last row of the
    // model ends with 50 and then 65 times 2^23.
    Literals operands = operandsOf(point, path, 0);
    // Keeping a handle on the row of costs lets the test read what the primitive stored there.
    const Handle costs = make(operands[10]);
    operands[10] = costs;
    const int64_t distance = callWith(Distance, operands).integer();
    EXPECT_EQ(distance, modelDistance(point, path, 0, false));
    EXPECT_GT(distance, Cap);
    EXPECT_EQ(costs.elements<int>().back(), Cap);

    // Further on, the sum wraps round to a number that no SmallInteger holds.
    const Stroke longer{Numbers(32), Numbers(30), Numbers(15, 1 << 30), Numbers(15)};
    EXPECT_EQ(callWith(Distance, operandsOf(point, longer, 0)), failure);
}

TEST_P(Strokes, SayWhyTheyFail) {
    const struct {
        int operand;
        Literal value;
        std::string message;
    } cases[] = {
        {9, nil, ""},
        {3, Numbers{}, ""},
        {4, Numbers{}, ""},
        {12, zeroBytes(8), "failed 2"},
        {2, Line.points, "failed 3"},
        {11, zeroWords(3), "failed 4"},
        {4, zeroWords(4), "failed 4"},
        {1, wordObject("PointArray", Numbers(3)), "failed 5"},
        {6, Numbers{}, "failed 5"},
        {7, Numbers{}, "failed 5"},
    };
    // All operands but one are good. The wrong ones include bytes where words belong, points in an
    // object that is no PointArray, and sizes that disagree.
    for (const auto& [operand, value, message] : cases) {
        Literals operands = operandsOf(Line, Line, 200);
        operands[operand] = value;
        // Without this, the output would still hold the messages of earlier cases.
        hostState.output.clear();
        EXPECT_EQ(callWith(Distance, operands), failure) << operand;
        EXPECT_EQ(hostState.output,
                  message.empty() ? "" : "\nGeniePlugin v2.0 5 September 2002 (i): " + message);
    }
}

}  // namespace
}  // namespace gorvel::test
