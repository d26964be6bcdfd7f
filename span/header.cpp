// The span header of a piece: written and read in one call each, checked against its archive and the pieces before.
#include "span/header.h"

#include "platform/file.h"

namespace span {

void EncodeSpanHeader(int64_t total, int64_t offset, unsigned char (&bytes)[kSpanHeaderSize]) {
  const uint32_t t = static_cast<uint32_t>(total), o = static_cast<uint32_t>(offset);
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<unsigned char>(t >> (8 * i));
    bytes[4 + i] = static_cast<unsigned char>(o >> (8 * i));
  }
}

bool WriteSpanHeader(int fd, int64_t total, int64_t offset) {
  unsigned char bytes[kSpanHeaderSize];
  EncodeSpanHeader(total, offset, bytes);
  return kv::FileWrite(fd, bytes, kSpanHeaderSize) == kSpanHeaderSize;
}

// One little-endian signed 32-bit number.
static int64_t Int32At(const unsigned char* bytes) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return static_cast<int32_t>(v);
}

HeaderRead ReadSpanHeader(int fd, SpanHeader& header) {
  const int64_t length = kv::FileLength(fd);
  header.slice = length >= 0 ? length - kSpanHeaderSize : -1;
  // Its two numbers one after the other, as the piece was always read.
  unsigned char bytes[kSpanHeaderSize];
  for (int half = 0; half < 2; ++half) {
    const int n = kv::FileRead(fd, bytes + 4 * half, 4);
    if (n < 0) return HeaderRead::kReadError;
    if (n < 4) return HeaderRead::kShort;
  }
  if (length < kSpanHeaderSize) return HeaderRead::kShort;
  header.total = Int32At(bytes);
  header.offset = Int32At(bytes + 4);
  return HeaderRead::kRead;
}

bool InsideItsArchive(const SpanHeader& h) {
  return h.total > 0 && h.offset >= 0 && h.offset < h.total && h.slice >= 0 && h.offset + h.slice <= h.total;
}

SpanJoin JoinOfPiece(int64_t setTotal, int64_t covered, int64_t total, int64_t offset) {
  if (setTotal >= 0 && total != setTotal) return SpanJoin::kOtherArchive;
  // A slice may start inside what was already read (a larger replacement
  // floppy carries the same bytes again), never behind its end.
  if (offset > covered) return SpanJoin::kGap;
  return SpanJoin::kJoins;
}

}  // namespace span
