// Matrices over GF(2^8): the recovery code's coefficients (a normalised Cauchy matrix) and Gauss-Jordan inversion.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace recovery {

// Data slices and recovery slices share one count: N + K of them at most.
constexpr int kMaxSlices = 256;

class Matrix {
 public:
  Matrix() = default;
  Matrix(int rows, int cols) : rows_(rows), cols_(cols), a_(static_cast<size_t>(rows) * static_cast<size_t>(cols), 0) {}
  static Matrix Identity(int n);
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  uint8_t& At(int r, int c) { return a_[static_cast<size_t>(r * cols_ + c)]; }
  uint8_t At(int r, int c) const { return a_[static_cast<size_t>(r * cols_ + c)]; }
  bool operator==(const Matrix& o) const { return rows_ == o.rows_ && cols_ == o.cols_ && a_ == o.a_; }

 private:
  int rows_ = 0;
  int cols_ = 0;
  std::vector<uint8_t> a_;
};

// a * b over the field; a.Cols() must equal b.Rows().
Matrix Multiply(const Matrix& a, const Matrix& b);

// The inverse of a square matrix by Gauss-Jordan elimination; false (and
// `inverse` untouched) when the matrix is singular or not square.
bool Invert(const Matrix& m, Matrix& inverse);

// Coefficient of data slice j (0 <= j < N) in recovery slice i (0 <= i < K),
// with N + K <= kMaxSlices:
//   C[i][j] = 1 / (x_i + y_j), x_i = 255 - i, y_j = j   (a Cauchy matrix)
//   D[i][j] = C[i][j] / C[0][j] = (x_0 + y_j) / (x_i + y_j)
// Every square submatrix of a Cauchy matrix is invertible, and dividing a
// column by a non-zero constant keeps that, so any K of the N + K slices can
// be rebuilt from the others. Row 0 is all ones: the first recovery slice is
// the XOR of the data slices (K = 1 is plain parity). A coefficient depends
// on i and j only, not on N or K.
uint8_t RecoveryCoefficient(int i, int j);

// The K x N matrix of those coefficients.
Matrix RecoveryMatrix(int dataCount, int recoveryCount);

}  // namespace recovery
