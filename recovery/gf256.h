// Arithmetic in GF(2^8) for the recovery floppies: log/exp tables, one 256-byte product row per constant, region loops.
#pragma once
#include <cstddef>
#include <cstdint>

namespace recovery {

// The field is GF(2)[x] modulo x^8 + x^4 + x^3 + x^2 + 1 (0x11D), whose
// element 2 (x) generates the multiplicative group. Addition is XOR. This
// polynomial and the coefficients built on it (matrix.h) are part of the
// recovery file format: changing either makes every written recovery floppy
// useless.
constexpr unsigned kFieldPolynomial = 0x11D;

// a * b in the field (tables, no loop).
uint8_t GfMul(uint8_t a, uint8_t b);
// a / b; b must not be 0 (0 is returned for b = 0 so that a caller's fault
// never reads outside the tables).
uint8_t GfDiv(uint8_t a, uint8_t b);
// The multiplicative inverse of a; a must not be 0 (0 for 0, as above).
uint8_t GfInverse(uint8_t a);
// 2^e, for any e >= 0; and the logarithm of a non-zero a (0 for 0).
uint8_t GfExp(unsigned e);
uint8_t GfLog(uint8_t a);

// The 256 products c * x for x = 0..255: multiplying a whole buffer by a
// constant is one lookup per byte in this row.
const uint8_t* GfMulRow(uint8_t c);

// dst[i] ^= c * src[i] for i < count (c = 0 leaves dst as it is, c = 1 is a
// plain XOR, done a word at a time).
void GfMulAddRegion(uint8_t* dst, const uint8_t* src, uint8_t c, size_t count);
// dst[i] = c * src[i] for i < count.
void GfMulRegion(uint8_t* dst, const uint8_t* src, uint8_t c, size_t count);

}  // namespace recovery
