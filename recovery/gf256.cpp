// GF(2^8) tables and the region loops that the recovery encoder and rebuilder spend their time in.
#include "recovery/gf256.h"

#include <cstring>

namespace recovery {

namespace {

// Builds the field's lookup tables once and answers multiplication, division and region requests
// from them. Walking the powers of 2 fills exp and log, and those two then give the full product
// table. Products are read straight from that table, while division goes back through the
// logarithms. The region loops fetch one product row and use it for a whole buffer.
struct Tables {
  uint8_t exp[512];  // doubled so that exp[log a + log b] needs no reduction
  uint8_t log[256];
  uint8_t mul[256][256];
  Tables() {
    unsigned x = 1;
    for (int i = 0; i < 255; ++i) {
      exp[i] = static_cast<uint8_t>(x);
      log[x] = static_cast<uint8_t>(i);
      x <<= 1;
      // A carry out of bit 7 is folded back by the polynomial: 0x80 doubles to 0x100, which
      // becomes 0x1D, so exp[8] is 0x1D.
      if (x & 0x100) x ^= kFieldPolynomial;
    }
    for (int i = 255; i < 512; ++i) exp[i] = exp[i - 255];
    log[0] = 0;
    for (int a = 0; a < 256; ++a)
      for (int b = 0; b < 256; ++b) mul[a][b] = (a == 0 || b == 0) ? 0 : exp[log[a] + log[b]];
  }
};

const Tables& T() {
  static const Tables tables;
  return tables;
}

}  // namespace

uint8_t GfMul(uint8_t a, uint8_t b) { return T().mul[a][b]; }

uint8_t GfDiv(uint8_t a, uint8_t b) {
  const Tables& t = T();
  if (a == 0 || b == 0) return 0;
  // Adding 255 keeps the index from going negative; it stays within 1..509, inside the doubled
  // table. For 1 / 2 it is 0 + 255 - 1 = 254, and exp[254] is 0x8E.
  return t.exp[t.log[a] + 255 - t.log[b]];
}

uint8_t GfInverse(uint8_t a) { return GfDiv(1, a); }

uint8_t GfExp(unsigned e) { return T().exp[e % 255]; }

uint8_t GfLog(uint8_t a) { return T().log[a]; }

const uint8_t* GfMulRow(uint8_t c) { return T().mul[c]; }

static void XorRegion(uint8_t* dst, const uint8_t* src, size_t count) {
  size_t i = 0;
  // memcpy keeps the word loads legal at any alignment; compilers make them
  // plain loads.
  for (; i + 8 <= count; i += 8) {
    uint64_t a, b;
    std::memcpy(&a, dst + i, 8);
    std::memcpy(&b, src + i, 8);
    a ^= b;
    std::memcpy(dst + i, &a, 8);
  }
  for (; i < count; ++i) dst[i] ^= src[i];
}

void GfMulAddRegion(uint8_t* dst, const uint8_t* src, uint8_t c, size_t count) {
  if (c == 0) return;
  if (c == 1) {
    XorRegion(dst, src, count);
    return;
  }
  const uint8_t* row = GfMulRow(c);
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    dst[i] ^= row[src[i]];
    dst[i + 1] ^= row[src[i + 1]];
    dst[i + 2] ^= row[src[i + 2]];
    dst[i + 3] ^= row[src[i + 3]];
    dst[i + 4] ^= row[src[i + 4]];
    dst[i + 5] ^= row[src[i + 5]];
    dst[i + 6] ^= row[src[i + 6]];
    dst[i + 7] ^= row[src[i + 7]];
  }
  for (; i < count; ++i) dst[i] ^= row[src[i]];
}

void GfMulRegion(uint8_t* dst, const uint8_t* src, uint8_t c, size_t count) {
  if (c == 1) {
    if (dst != src) std::memmove(dst, src, count);
    return;
  }
  // Row 0 is all zeros, so c = 0 clears dst. dst may equal src, as each byte is read before it is
  // replaced.
  const uint8_t* row = GfMulRow(c);
  for (size_t i = 0; i < count; ++i) dst[i] = row[src[i]];
}

}  // namespace recovery
