// The span header of a piece: its bytes, reading it, whether it fits its archive, how it joins the pieces before.
#pragma once
#include <cstdint>

namespace span {

// A suffixed piece begins with this header: the archive's total length,
// then the slice's offset in it, each a little-endian signed 32-bit number.
constexpr int kSpanHeaderSize = 8;

// The header's bytes for `total` and `offset`.
void EncodeSpanHeader(int64_t total, int64_t offset, unsigned char (&bytes)[kSpanHeaderSize]);

// Writes the header at the file's current position, in one write. False
// when it stored fewer than its 8 bytes.
bool WriteSpanHeader(int fd, int64_t total, int64_t offset);

// What the start of an open piece says: its header, and the length of its
// slice (the piece's length less the header; -1 when it is not known).
struct SpanHeader {
  int64_t total = 0;
  int64_t offset = 0;
  int64_t slice = -1;
};
enum class HeaderRead {
  kRead,       // the 8 bytes were read
  kShort,      // the piece is shorter than its header
  kReadError,  // the read failed
};
// Reads the header at the file's current position and the
// piece's slice length.
HeaderRead ReadSpanHeader(int fd, SpanHeader& header);

// True when the header is one a writer can have made: a positive total, a
// slice that starts and ends inside its own archive.
bool InsideItsArchive(const SpanHeader& header);

// How a piece's header stands to the pieces read before it. `setTotal` is
// the total length that the first piece gave (-1 for the first piece
// itself), `covered` the number of bytes of the archive, from its start,
// that the earlier pieces gave (0 before the first one); `total` and
// `offset` are the piece's own header. kJoins: the slice starts at or
// before `covered` (an overlap is the same bytes written again); kGap: it
// starts after it, so some bytes of the archive are on no piece read;
// kOtherArchive: the piece gives another total length, it belongs to
// another archive.
enum class SpanJoin { kJoins, kGap, kOtherArchive };
SpanJoin JoinOfPiece(int64_t setTotal, int64_t covered, int64_t total, int64_t offset);

}  // namespace span
