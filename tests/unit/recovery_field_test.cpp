// GF(2^8) arithmetic and the recovery code's matrices, checked against brute force on small cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "recovery/gf256.h"
#include "recovery/matrix.h"

using recovery::Matrix;

namespace {

// Carry-less multiplication reduced by the field's polynomial, one bit at a time.
uint8_t SlowMul(uint8_t a, uint8_t b) {
  unsigned product = 0;
  for (int bit = 0; bit < 8; ++bit)
    if (b & (1u << bit)) product ^= static_cast<unsigned>(a) << bit;
  for (int bit = 15; bit >= 8; --bit)
    if (product & (1u << bit)) product ^= recovery::kFieldPolynomial << (bit - 8);
  return static_cast<uint8_t>(product);
}

// Rank by elimination, without the inversion code under test.
int SlowRank(Matrix m) {
  int rank = 0;
  for (int col = 0; col < m.Cols() && rank < m.Rows(); ++col) {
    int pivot = rank;
    while (pivot < m.Rows() && m.At(pivot, col) == 0) ++pivot;
    if (pivot == m.Rows()) continue;
    for (int c = 0; c < m.Cols(); ++c) std::swap(m.At(pivot, c), m.At(rank, c));
    for (int r = 0; r < m.Rows(); ++r) {
      if (r == rank || m.At(r, col) == 0) continue;
      // row_r -= (m[r][col] / m[rank][col]) * row_rank, with the slow product
      uint8_t inv = 0;
      for (int x = 1; x < 256; ++x)
        if (SlowMul(m.At(rank, col), static_cast<uint8_t>(x)) == 1) inv = static_cast<uint8_t>(x);
      uint8_t f = SlowMul(m.At(r, col), inv);
      for (int c = 0; c < m.Cols(); ++c) m.At(r, c) ^= SlowMul(f, m.At(rank, c));
    }
    ++rank;
  }
  return rank;
}

// Calls `visit` with every subset of `size` elements of 0..n-1.
template <typename F>
void Subsets(int n, int size, std::vector<int>& pick, F visit, int from = 0) {
  if (static_cast<int>(pick.size()) == size) {
    visit(pick);
    return;
  }
  for (int i = from; i < n; ++i) {
    pick.push_back(i);
    Subsets(n, size, pick, visit, i + 1);
    pick.pop_back();
  }
}

}  // namespace

TEST(RecoveryField, EveryProductQuotientAndInverseAgreesWithBruteForce) {
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      uint8_t p = SlowMul(static_cast<uint8_t>(a), static_cast<uint8_t>(b));
      ASSERT_EQ(recovery::GfMul(static_cast<uint8_t>(a), static_cast<uint8_t>(b)), p) << a << " * " << b;
      ASSERT_EQ(recovery::GfMulRow(static_cast<uint8_t>(a))[b], p);
      if (b != 0) {
        ASSERT_EQ(recovery::GfDiv(p, static_cast<uint8_t>(b)), a) << a << " * " << b << " / " << b;
      }
    }
    if (a != 0) {
      uint8_t inv = recovery::GfInverse(static_cast<uint8_t>(a));
      EXPECT_EQ(SlowMul(static_cast<uint8_t>(a), inv), 1) << a;
      EXPECT_EQ(recovery::GfExp(recovery::GfLog(static_cast<uint8_t>(a))), a);
    }
  }
  // 2 generates the whole group: its powers run through every non-zero element once.
  std::vector<bool> seen(256, false);
  for (unsigned e = 0; e < 255; ++e) {
    uint8_t x = recovery::GfExp(e);
    EXPECT_FALSE(seen[x]) << e;
    seen[x] = true;
  }
  EXPECT_FALSE(seen[0]);
  // Division by zero is a caller's fault, answered without reading outside the tables.
  EXPECT_EQ(recovery::GfDiv(7, 0), 0);
  EXPECT_EQ(recovery::GfInverse(0), 0);
}

TEST(RecoveryField, RegionLoopsAreTheProductOfEveryByte) {
  std::mt19937 rng(22);
  // Lengths around the loops' 8-byte steps, and start offsets off alignment.
  for (size_t length : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 1000u}) {
    for (int c : {0, 1, 2, 0x53, 0xFF}) {
      std::vector<uint8_t> src(length + 3), dst(length + 3), expectAdd(length + 3), expectMul(length + 3);
      for (auto& b : src) b = static_cast<uint8_t>(rng());
      for (auto& b : dst) b = static_cast<uint8_t>(rng());
      for (size_t i = 0; i < src.size(); ++i) {
        expectAdd[i] = dst[i];
        expectMul[i] = dst[i];
        if (i >= 1 && i < length + 1) {
          expectAdd[i] ^= SlowMul(static_cast<uint8_t>(c), src[i + 1]);
          expectMul[i] = SlowMul(static_cast<uint8_t>(c), src[i + 1]);
        }
      }
      std::vector<uint8_t> add = dst, mul = dst;
      recovery::GfMulAddRegion(add.data() + 1, src.data() + 2, static_cast<uint8_t>(c), length);
      recovery::GfMulRegion(mul.data() + 1, src.data() + 2, static_cast<uint8_t>(c), length);
      EXPECT_EQ(add, expectAdd) << "length " << length << " c " << c;
      EXPECT_EQ(mul, expectMul) << "length " << length << " c " << c;
    }
  }
}

TEST(RecoveryMatrix, FirstRowIsParityAndEverySquareSubmatrixIsInvertible) {
  // Every square submatrix of the K x N coefficients, for small N and K,
  // has full rank by the slow elimination, and Invert finds its inverse.
  for (int n = 1; n <= 8; ++n) {
    for (int k = 1; k <= 4; ++k) {
      Matrix d = recovery::RecoveryMatrix(n, k);
      for (int j = 0; j < n; ++j) EXPECT_EQ(d.At(0, j), 1) << "parity row, column " << j;
      for (int size = 1; size <= std::min(n, k); ++size) {
        std::vector<int> rows, cols;
        Subsets(k, size, rows, [&](const std::vector<int>& r) {
          Subsets(n, size, cols, [&](const std::vector<int>& c) {
            Matrix sub(size, size);
            for (int a = 0; a < size; ++a)
              for (int b = 0; b < size; ++b) sub.At(a, b) = d.At(r[static_cast<size_t>(a)], c[static_cast<size_t>(b)]);
            ASSERT_EQ(SlowRank(sub), size) << "n " << n << " k " << k;
            Matrix inv;
            ASSERT_TRUE(recovery::Invert(sub, inv));
            EXPECT_EQ(recovery::Multiply(sub, inv), Matrix::Identity(size));
            EXPECT_EQ(recovery::Multiply(inv, sub), Matrix::Identity(size));
          });
        });
      }
    }
  }
}

TEST(RecoveryMatrix, AnyNSlicesOfALargeSetAreIndependent) {
  // The largest sets: N + K = 256. Every choice of K columns to lose, for
  // K = 3 over many random draws and every single and pair loss near the
  // ends of the range, leaves an invertible system.
  const int k = 3, n = recovery::kMaxSlices - k;
  Matrix d = recovery::RecoveryMatrix(n, k);
  std::mt19937 rng(2026);
  for (int round = 0; round < 300; ++round) {
    int size = 1 + static_cast<int>(rng() % k);
    std::vector<int> rows, cols;
    for (int i = 0; i < k; ++i) rows.push_back(i);
    std::shuffle(rows.begin(), rows.end(), rng);
    rows.resize(static_cast<size_t>(size));
    while (static_cast<int>(cols.size()) < size) {
      int c = static_cast<int>(rng() % n);
      if (std::find(cols.begin(), cols.end(), c) == cols.end()) cols.push_back(c);
    }
    Matrix sub(size, size);
    for (int a = 0; a < size; ++a)
      for (int b = 0; b < size; ++b) sub.At(a, b) = d.At(rows[static_cast<size_t>(a)], cols[static_cast<size_t>(b)]);
    ASSERT_EQ(SlowRank(sub), size);
    Matrix inv;
    ASSERT_TRUE(recovery::Invert(sub, inv));
    EXPECT_EQ(recovery::Multiply(sub, inv), Matrix::Identity(size));
  }
  for (int a = 0; a < n; ++a)
    for (int b : {0, 1, n - 2, n - 1}) {
      if (a == b) continue;
      Matrix sub(2, 2);
      sub.At(0, 0) = d.At(1, a);
      sub.At(0, 1) = d.At(1, b);
      sub.At(1, 0) = d.At(2, a);
      sub.At(1, 1) = d.At(2, b);
      Matrix inv;
      ASSERT_TRUE(recovery::Invert(sub, inv)) << a << " " << b;
    }
}

TEST(RecoveryMatrix, InvertRefusesSingularAndNonSquareMatrices) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    int n = 1 + static_cast<int>(rng() % 6);
    Matrix m(n, n);
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) m.At(r, c) = static_cast<uint8_t>(rng() % 4 == 0 ? 0 : rng());
    Matrix inv;
    bool invertible = SlowRank(m) == n;
    ASSERT_EQ(recovery::Invert(m, inv), invertible);
    if (invertible) {
      EXPECT_EQ(recovery::Multiply(m, inv), Matrix::Identity(n));
    }
    // A copy of row 0 into the last row (times a constant) makes it singular.
    if (n > 1) {
      uint8_t f = static_cast<uint8_t>(1 + rng() % 255);
      for (int c = 0; c < n; ++c) m.At(n - 1, c) = recovery::GfMul(f, m.At(0, c));
      Matrix untouched(1, 1);
      untouched.At(0, 0) = 9;
      EXPECT_FALSE(recovery::Invert(m, untouched));
      EXPECT_EQ(untouched.At(0, 0), 9);
    }
  }
  Matrix wide(2, 3), inv;
  EXPECT_FALSE(recovery::Invert(wide, inv));
}
