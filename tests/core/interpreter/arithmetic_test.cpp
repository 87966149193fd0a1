// Arithmetic, inline and by primitive, against a model that computes in 64 bits.
#include <cmath>
#include <limits>

#include "tests/support/program_test.h"

namespace gorvel::test {
namespace {

// 64-bit copies, so that Max + 1 in the operands below is computed without overflow.
constexpr int64_t Max = MaxSmallInteger;
constexpr int64_t Min = MinSmallInteger;

struct Operation {
    const char* selector;
    uint32_t primitiveIndex;
    Literal (*model)(int64_t a, int64_t b);
};

// A result outside the range of small integers counts as `failure`: there the bytecode has to send
// and the primitive has to fail.
Literal small(int64_t value) { return value >= Min && value <= Max ? Literal{value} : failure; }
// Tests the upper bound alone, so callers must rule out negative values first by checking the
// signs of their operands.
Literal word(int64_t value) { return value <= 0xFFFFFFFF ? Literal{value} : failure; }
// Rounds towards minus infinity, where C++ division rounds towards zero: -7 by 2 gives -4 and not
// -3. The caller must exclude b == 0.
int64_t floorOf(int64_t a, int64_t b) { return static_cast<int64_t>(std::floor(static_cast<double>(a) / b)); }

// A negative b shifts right: 30 by -1 gives 15. To the left, 3 by 30 gives 3221225472, which still
// fits a word, while 3 by 31 gives 6442450944 and fails.
Literal shifted(int64_t a, int64_t b) {
    if (a < 0 || b < -31 || b > 31) return failure;
    return word(b < 0 ? a >> -b : a << b);
}

struct Arithmetic : ProgramTest {
    // Tries every pair of operands with the bytecode, which answers `failure` if it sends, and with the
    // primitive.
    void expectEveryPair(const char* selector, uint32_t primitiveIndex, const Literals& operands,
                         auto model) {
        // A new image for each operation, so that fallback methods defined for an earlier selector
        // are gone.
        image = Image{{.hasBackgroundProcesses = false}};
        for (const char* className : {"Integer", "Float", "UndefinedObject"})
            image.define(className, selector, [](Expr, Expr) { return failure; });
        const Literals answers = reportOf([&] {
            const Variable all = arrayOf(operands);
            const auto count = static_cast<int>(operands.size());
            forRange(1, count, [&](Expr i) {
                forRange(1, count, [&](Expr j) {
                    // The inline answer comes before the primitive's, and j varies fastest; the
                    // loops that check the answers rely on this order.
                    report(all.at(i).send(selector, all.at(j)));
                    report(primitive(primitiveIndex, all.at(i), all.at(j)));
                });
            });
        });

        // Fatal, because the loops below advance `answer` without looking for the end. Twelve
        // operands make 2 * 12 * 12 = 288 answers.
        ASSERT_EQ(answers.size(), 2 * operands.size() * operands.size());
        auto answer = answers.begin();
        for (const Literal& a : operands)
            for (const Literal& b : operands)
                for (const char* way : {"inline", "by primitive"})
                    EXPECT_EQ(*answer++, model(a, b)) << a << " " << selector << " " << b << ", " << way;
    }
};
GORVEL_RUN_BOTH_WAYS(Arithmetic);

TEST_P(Arithmetic, OnSmallIntegersIsExactOrLeftToTheImage) {
    // Division answers only when it is exact, so 7 / 2 is a failure. The remainder takes the sign
    // of the divisor: -7 by 2 gives -7 - (-4 * 2) = 1, and 7 by -2 gives 7 - (-4 * -2) = -1.
    const Operation operations[] = {
        {"+", 1, [](int64_t a, int64_t b) { return small(a + b); }},
        {"-", 2, [](int64_t a, int64_t b) { return small(a - b); }},
        {"<", 3, [](int64_t a, int64_t b) { return Literal{a < b}; }},
        {">", 4, [](int64_t a, int64_t b) { return Literal{a > b}; }},
        {"<=", 5, [](int64_t a, int64_t b) { return Literal{a <= b}; }},
        {">=", 6, [](int64_t a, int64_t b) { return Literal{a >= b}; }},
        {"=", 7, [](int64_t a, int64_t b) { return Literal{a == b}; }},
        {"~=", 8, [](int64_t a, int64_t b) { return Literal{a != b}; }},
        {"*", 9, [](int64_t a, int64_t b) { return small(a * b); }},
        {"/", 10, [](int64_t a, int64_t b) { return b != 0 && a % b == 0 ? small(a / b) : failure; }},
        {"\\\\", 11, [](int64_t a, int64_t b) { return b != 0 ? small(a - floorOf(a, b) * b) : failure; }},
        {"//", 12, [](int64_t a, int64_t b) { return b != 0 ? small(floorOf(a, b)) : failure; }},
    };
    // 65537 * 65537 is 4295098369, whose low 32 bits are 131073, a valid small integer; a product
    // cut to 32 bits would pass for a right answer.
    const Literals operands{Min, -32768, -7, -2, -1, 0, 1, 2, 7, 32768, 65537, Max};
    for (const Operation& operation : operations)
        expectEveryPair(
            operation.selector, operation.primitiveIndex, operands,
            [&](const Literal& a, const Literal& b) { return operation.model(a.integer(), b.integer()); });
}

TEST_P(Arithmetic, OnBitsTakesUnsignedWords) {
    const Operation operations[] = {
        {"bitAnd:", 14, [](int64_t a, int64_t b) { return a >= 0 && b >= 0 ? word(a & b) : failure; }},
        {"bitOr:", 15, [](int64_t a, int64_t b) { return a >= 0 && b >= 0 ? word(a | b) : failure; }},
        {"bitShift:", 17, shifted},
    };
    const Literals operands{-32, -31, -1,  0,       1,          3,          30,
                            31,  32,  Max, Max + 1, 0x80000000, 0xFFFFFFFF, int64_t{1} << 32};
    for (const Operation& operation : operations)
        expectEveryPair(operation.selector, operation.primitiveIndex, operands,
                        [&](const Literal& a, const Literal& b) {
                            // Without this test, 2^32 bitAnd: 1 would give 0 in the model and look
                            // like a success. Negative operands are left to the models.
                            const bool areWords = a.integer() <= 0xFFFFFFFF && b.integer() <= 0xFFFFFFFF;
                            return areWords ? operation.model(a.integer(), b.integer()) : failure;
                        });
}

TEST_P(Arithmetic, OnFloatsFollowsTheHardwareButNegatesThreeComparisons) {
    // Here a <= b means "not a > b", so a NaN on either side makes <=, >= and ~= true and the
    // other comparisons false.
    const struct {
        const char* selector;
        uint32_t primitiveIndex;
        Literal (*model)(double a, double b);
    } operations[] = {
        {"+", 41, [](double a, double b) { return Literal{a + b}; }},
        {"-", 42, [](double a, double b) { return Literal{a - b}; }},
        {"<", 43, [](double a, double b) { return Literal{a < b}; }},
        {">", 44, [](double a, double b) { return Literal{a > b}; }},
        {"<=", 45, [](double a, double b) { return Literal{a <= b || std::isunordered(a, b)}; }},
        {">=", 46, [](double a, double b) { return Literal{a >= b || std::isunordered(a, b)}; }},
        {"=", 47, [](double a, double b) { return Literal{a == b}; }},
        {"~=", 48, [](double a, double b) { return Literal{a != b}; }},
        {"*", 49, [](double a, double b) { return Literal{a * b}; }},
        {"/", 50, [](double a, double b) { return b != 0 ? Literal{a / b} : failure; }},
    };
    // -0.0 equals 0, so dividing by it counts as a failure too.
    const Literals operands{-0.0, 0.1, -2.5, 1e308, std::numeric_limits<double>::quiet_NaN(), nil};
    for (const auto& operation : operations)
        expectEveryPair(
            operation.selector, operation.primitiveIndex, operands, [&](const Literal& a, const Literal& b) {
                return a.isNil() || b.isNil() ? failure : operation.model(a.floatValue(), b.floatValue());
            });
}

TEST_P(Arithmetic, MixesFloatsWithSmallIntegersAndMakesPoints) {
    const auto mix = [] {
        report(Expr{3} + 0.5);
        report(Expr{0.5} * -3);
        report(choose(Expr{3} < 3.5, 1, 2));
        report(choose(Expr{4.0} != 4, 1, 2));
        // The y is a String, so making a point must not depend on numeric coordinates.
        const Variable point = Expr{1.5}.send("@", "y");
        report(newArrayOf({point, point.send("x"), point.send("y")}));
    };
    EXPECT_EQ(reportOf(mix), (Literals{3.5, -1.5, 1, 2, arrayOf({pointOf(1.5, "y"), 1.5, "y"})}));
}

}  // namespace
}  // namespace gorvel::test
