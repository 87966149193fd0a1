// Arithmetic on 4x4 matrices.
#include "matrix.h"

#include <array>
#include <cmath>

namespace gorvel::soft3d {
namespace {

// Classifies, multiplies and inverts row-major 4x4 matrices whose translation sits in elements 3,
// 7 and 11. Elements are floats, but sums are kept in doubles until they are stored. The inverse
// is worked out on columns, since a reflection changes one column at a time.
constexpr int Order = 4;
constexpr double LeastUnitDeterminant = 0.99;
constexpr double GreatestUnitDeterminant = 1.01;
constexpr double LeastSquaredColumnLength = 1e-10;

using Column = std::array<double, Order>;
using Columns = std::array<Column, Order>;

Columns columnsOf(const Matrix& m) {
    Columns columns{};
    for (int i = 0; i < Order * Order; ++i) columns[i % Order][i / Order] = m[i];
    return columns;
}

double dotFrom(int firstRow, const Column& a, const Column& b) {
    double sum = 0;
    for (int row = firstRow; row < Order; ++row) sum += a[row] * b[row];
    return sum;
}

// A Householder reflection of the rows from `firstRow` on.
void reflect(Column& column, int firstRow, const Column& axis, double beta) {
    const double factor = beta * dotFrom(firstRow, axis, column);
    for (int row = firstRow; row < Order; ++row) column[row] += axis[row] * factor;
}

}  // namespace

uint32_t b3dClassifyMatrix(const Matrix& m) {
    // The comparisons are exact, so a last row that rounding has moved off 0 0 0 1 gets no flags
    // at all.
    if (m[12] != 0 || m[13] != 0 || m[14] != 0 || m[15] != 1) return 0;
    if (m[3] != 0 || m[7] != 0 || m[11] != 0) return IsAffine;
    return m == b3d::IdentityMatrix ? IsAffine | HasNoTranslation | IsIdentity : IsAffine | HasNoTranslation;
}

bool scalesNormals(const Matrix& m) {
    const auto cross = [&m](int a, int b, int c, int d) { return double{m[a]} * m[b] - double{m[c]} * m[d]; };
    // The determinant of the upper left 3x3 part. Scaling all axes by 2 gives 8 and mirroring one
    // gives -1, and both answer true.
    const double determinant =
        m[0] * cross(5, 10, 6, 9) - m[1] * cross(4, 10, 6, 8) + m[2] * cross(4, 9, 5, 8);
    return determinant < LeastUnitDeterminant || determinant > GreatestUnitDeterminant;
}

Matrix b3dMultiplyMatrices(const Matrix& a, const Matrix& b) {
    Matrix product{};
    for (int row = 0; row < Order; ++row) {
        for (int column = 0; column < Order; ++column) {
            const auto term = [&](int k) { return double{a[row * Order + k]} * b[k * Order + column]; };
            product[row * Order + column] = static_cast<float>(term(0) + term(1) + term(2) + term(3));
        }
    }
    return product;
}

// Reflections make the matrix upper triangular. The same reflections of the identity give the right-hand
// sides for back substitution.
std::optional<Matrix> inverseOf(const Matrix& matrix) {
    Columns m = columnsOf(matrix);
    Columns x = columnsOf(b3d::IdentityMatrix);
    Column diagonal{};
    for (int j = 0; j < Order; ++j) {
        const double sigma = dotFrom(j, m[j], m[j]);
        // Hardly anything is left of the column, so the matrix counts as singular.
        if (sigma < LeastSquaredColumnLength) return std::nullopt;
        // The sign opposite to m[j][j] keeps the subtraction below from cancelling. A column (3,
        // 4) has sigma 25, diagonal -5, beta -1/40 and axis (8, 4), and its reflection is (-5, 0).
        diagonal[j] = m[j][j] < 0 ? std::sqrt(sigma) : -std::sqrt(sigma);
        const double beta = 1 / (diagonal[j] * m[j][j] - sigma);
        // From here on the column holds the reflection's axis, which is why its diagonal value is
        // kept apart.
        m[j][j] -= diagonal[j];
        for (int k = j + 1; k < Order; ++k) reflect(m[k], j, m[j], beta);
        for (Column& column : x) reflect(column, j, m[j], beta);
    }

    Matrix inverse{};
    for (int column = 0; column < Order; ++column) {
        // The last row has a single unknown, and each row above needs those already solved below
        // it.
        for (int row = Order - 1; row >= 0; --row) {
            double known = 0;
            for (int k = row + 1; k < Order; ++k) known += x[column][k] * m[k][row];
            x[column][row] = (x[column][row] - known) / diagonal[row];
            inverse[row * Order + column] = static_cast<float>(x[column][row]);
        }
    }
    return inverse;
}

}  // namespace gorvel::soft3d
