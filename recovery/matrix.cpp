// Matrix arithmetic over GF(2^8) for the recovery code.
#include "recovery/matrix.h"

#include <utility>

#include "recovery/gf256.h"

namespace recovery {

// Supplies the matrix steps a rebuild is made of: the coefficients of the recovery rows, inversion
// and products. Sums are XOR and products come from the field tables, so results are exact and any
// non-zero element will do as a pivot. Shapes that do not fit give an all-zero product or a
// refused inversion.
Matrix Matrix::Identity(int n) {
  Matrix m(n, n);
  for (int i = 0; i < n; ++i) m.At(i, i) = 1;
  return m;
}

Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix out(a.Rows(), b.Cols());
  if (a.Cols() != b.Rows()) return out;
  for (int r = 0; r < a.Rows(); ++r)
    for (int k = 0; k < a.Cols(); ++k) {
      uint8_t f = a.At(r, k);
      if (f == 0) continue;
      const uint8_t* row = GfMulRow(f);
      for (int c = 0; c < b.Cols(); ++c) out.At(r, c) ^= row[b.At(k, c)];
    }
  return out;
}

bool Invert(const Matrix& m, Matrix& inverse) {
  const int n = m.Rows();
  if (m.Cols() != n) return false;
  // The row operations that turn the copy a into the identity turn inv into the inverse, so both
  // must get the same ones in the same order.
  Matrix a = m;
  Matrix inv = Matrix::Identity(n);
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    while (pivot < n && a.At(pivot, col) == 0) ++pivot;
    if (pivot == n) return false;
    if (pivot != col)
      for (int c = 0; c < n; ++c) {
        std::swap(a.At(pivot, c), a.At(col, c));
        std::swap(inv.At(pivot, c), inv.At(col, c));
      }
    uint8_t scale = GfInverse(a.At(col, col));
    for (int c = 0; c < n; ++c) {
      a.At(col, c) = GfMul(a.At(col, c), scale);
      inv.At(col, c) = GfMul(inv.At(col, c), scale);
    }
    for (int r = 0; r < n; ++r) {
      uint8_t f = a.At(r, col);
      if (r == col || f == 0) continue;
      const uint8_t* row = GfMulRow(f);
      // The pivot row now holds 1 at col, so adding f times that row clears the element: f ^ (f *
      // 1) = 0.
      for (int c = 0; c < n; ++c) {
        a.At(r, c) ^= row[a.At(col, c)];
        inv.At(r, c) ^= row[inv.At(col, c)];
      }
    }
  }
  inverse = std::move(inv);
  return true;
}

uint8_t RecoveryCoefficient(int i, int j) {
  uint8_t y = static_cast<uint8_t>(j);
  uint8_t x0 = 255;
  uint8_t xi = static_cast<uint8_t>(255 - i);
  // With i + j at most 254 the divisor cannot be 0, since 255 - i equals j only when i + j = 255.
  // For i = 1, j = 0 this is 255 / 254 in the field.
  return GfDiv(static_cast<uint8_t>(x0 ^ y), static_cast<uint8_t>(xi ^ y));
}

Matrix RecoveryMatrix(int dataCount, int recoveryCount) {
  Matrix m(recoveryCount, dataCount);
  for (int i = 0; i < recoveryCount; ++i)
    for (int j = 0; j < dataCount; ++j) m.At(i, j) = RecoveryCoefficient(i, j);
  return m;
}

}  // namespace recovery
