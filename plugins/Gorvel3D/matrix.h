// Arithmetic on 4x4 matrices.
#pragma once

#include <cstdint>
#include <optional>

#include "vertex.h"

namespace gorvel::soft3d {

// The bits of a matrix's class. One that is not affine has none.
enum MatrixClass : uint32_t { IsIdentity = 1, IsAffine = 2, HasNoTranslation = 4 };

uint32_t b3dClassifyMatrix(const Matrix& m);

// Whether the upper-left 3x3 changes volumes noticeably, and so the lengths of normals.
bool scalesNormals(const Matrix& m);

Matrix b3dMultiplyMatrices(const Matrix& a, const Matrix& b);

// None for a singular matrix.
std::optional<Matrix> inverseOf(const Matrix& matrix);

}  // namespace gorvel::soft3d
