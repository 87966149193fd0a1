// Affine maps of the plane.
#pragma once

#include <optional>

namespace gorvel::matrix2x3 {

struct Point {
    double x;
    double y;
};

// Maps (x, y) to (a11 x + a12 y + a13, a21 x + a22 y + a23).
struct Matrix {
    float a11, a12, a13;
    float a21, a22, a23;
};

inline bool isPureTranslation(const Matrix& m) {
    return m.a11 == 1 && m.a12 == 0 && m.a21 == 0 && m.a22 == 1;
}

inline bool isIdentity(const Matrix& m) { return isPureTranslation(m) && m.a13 == 0 && m.a23 == 0; }

// The map that applies `first` and then `second`, computed in single precision.
inline Matrix compose(const Matrix& second, const Matrix& first) {
    return {second.a11 * first.a11 + second.a12 * first.a21,
            second.a11 * first.a12 + second.a12 * first.a22,
            second.a11 * first.a13 + second.a12 * first.a23 + second.a13,
            second.a21 * first.a11 + second.a22 * first.a21,
            second.a21 * first.a12 + second.a22 * first.a22,
            second.a21 * first.a13 + second.a22 * first.a23 + second.a23};
}

inline std::optional<Point> imageOf(const Matrix& m, Point point) {
    return Point{m.a11 * point.x + m.a12 * point.y + m.a13, m.a21 * point.x + m.a22 * point.y + m.a23};
}

// There is none when the matrix is singular.
inline std::optional<Point> preimageOf(const Matrix& m, Point point) {
    const double determinant = double{m.a11} * m.a22 - double{m.a12} * m.a21;
    if (determinant == 0) return std::nullopt;
    const double dx = point.x - m.a13;
    const double dy = point.y - m.a23;
    return Point{(dx * m.a22 - dy * m.a12) / determinant, (dy * m.a11 - dx * m.a21) / determinant};
}

}  // namespace gorvel::matrix2x3
