// The gzip stream's framing read as it comes: member headers with their optional fields, trailers, zero padding.
#include "compress/gzframe.h"

#include <zlib.h>

#include <cstring>

namespace codec {

namespace {

// Header flags (FLG).
constexpr unsigned char kFlagHcrc = 0x02, kFlagExtra = 0x04, kFlagName = 0x08, kFlagComment = 0x10;
constexpr unsigned char kFlagsReserved = 0xE0;
constexpr unsigned kFixedHeaderSize = 10;
constexpr unsigned kTrailerSize = 8;

// Reads four bytes, lowest first: 78 56 34 12 gives 0x12345678. The casts come before the shifts
// so that a high top byte is not shifted into an int's sign bit.
uint32_t GetLong(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

uint32_t AddCrc(uint32_t crc, const unsigned char* data, unsigned count) {
  return static_cast<uint32_t>(crc32(crc, data, count));
}

}  // namespace

TGzipFrame::TGzipFrame(bool wholeStream)
    : wholeStream_(wholeStream), phase_(wholeStream ? Phase::kHeader : Phase::kDeflate) {}

GzipStatus TGzipFrame::Fail(GzipStatus why) {
  phase_ = Phase::kFailed;
  status_ = why;
  return why;
}

void TGzipFrame::DeflateEnded(uint32_t crc, uint32_t length) {
  // Outside the DEFLATE phase the call is ignored, so a repeated one cannot restart a trailer
  // partly read.
  if (phase_ != Phase::kDeflate) return;
  crc_ = crc;
  length_ = length;
  phase_ = Phase::kTrailer;
  fill_ = 0;
}

GzipStatus TGzipFrame::Finish() {
  if (phase_ == Phase::kFailed) return status_;
  // Empty input does not pass here: between_ is still false before the first member, so it ends as
  // kEndOfInput.
  if (AtEnd()) return GzipStatus::kDone;
  // A later header cut short is no member: bytes that are no part of the
  // archive. Anywhere else the stream is cut.
  if (phase_ == Phase::kHeader && members_ > 0) return Fail(GzipStatus::kTrailingData);
  return Fail(GzipStatus::kEndOfInput);
}

unsigned TGzipFrame::Take(const unsigned char* data, unsigned count) {
  if (phase_ == Phase::kHeader) return TakeHeader(data, count);
  if (phase_ == Phase::kTrailer) return TakeTrailer(data, count);
  return 0;
}

unsigned TGzipFrame::TakeTrailer(const unsigned char* data, unsigned count) {
  unsigned taken = 0;
  while (taken < count && fill_ < kTrailerSize) bytes_[fill_++] = data[taken++];
  // A trailer may be split over chunks, say 5 bytes and then 3; fill_ keeps the place between
  // calls.
  if (fill_ < kTrailerSize) return taken;
  // The CRC is compared first: a member with both fields wrong reports only the CRC.
  if (GetLong(bytes_) != crc_) {
    Fail(GzipStatus::kCrcError);
    return taken;
  }
  // Both sides are lengths mod 2^32, so a member of 2^32 + 5 bytes matches a stored 5.
  if (GetLong(bytes_ + 4) != length_) {
    Fail(GzipStatus::kLengthError);
    return taken;
  }
  ++members_;
  fill_ = 0;
  if (!wholeStream_) {
    phase_ = Phase::kEnd;
    return taken;
  }
  phase_ = Phase::kHeader;
  part_ = Part::kFixed;
  // Lets the next header be preceded by zeros, and lets the input end here.
  between_ = true;
  return taken;
}

// Moves to the next optional part that the flags announce, or to the DEFLATE data.
void TGzipFrame::NextPart() {
  // Each case steps part_ to the next candidate and returns if its flag is set, else the loop
  // tests the one after, in stream order. With flags 0x18 the fixed header leads to the name, the
  // name to the comment, and the comment past the header CRC to the DEFLATE data.
  fill_ = 0;
  for (;;) {
    switch (part_) {
      case Part::kFixed:
        part_ = Part::kExtraLength;
        if (flags_ & kFlagExtra) return;
        continue;
      // Reached from kExtraLength only when the field is absent: TakeHeader moves to kExtra before
      // calling, even for a length of 0.
      case Part::kExtraLength:
      case Part::kExtra:
        part_ = Part::kName;
        if (flags_ & kFlagName) return;
        continue;
      case Part::kName:
        part_ = Part::kComment;
        if (flags_ & kFlagComment) return;
        continue;
      case Part::kComment:
        part_ = Part::kHeaderCrc;
        if (flags_ & kFlagHcrc) return;
        continue;
      case Part::kHeaderCrc:
        phase_ = Phase::kDeflate;
        between_ = false;
        return;
    }
  }
}

unsigned TGzipFrame::TakeHeader(const unsigned char* data, unsigned count) {
  unsigned taken = 0;
  // The phase test stops the loop right after the header's last byte, leaving the rest of the
  // chunk to the decoder.
  while (taken < count && phase_ == Phase::kHeader) {
    const unsigned char* p = data + taken;
    unsigned left = count - taken;
    switch (part_) {
      case Part::kFixed: {
        unsigned char b = *p;
        ++taken;
        // fill_ stays 0 over padding, so AtEnd still holds after any number of zeros. Before the
        // first member between_ is false, and a zero is refused as kNotGzip.
        if (fill_ == 0 && between_ && b == 0) continue;  // zero padding after a member
        // The header CRC starts afresh at each header's first byte, which keeps padding out of it.
        if (fill_ == 0) headerCrc_ = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
        headerCrc_ = AddCrc(headerCrc_, &b, 1);
        bytes_[fill_++] = b;
        // Each byte is tested as it arrives, so a wrong one is refused without waiting for all
        // ten.
        if ((fill_ == 1 && b != kGzipId1) || (fill_ == 2 && b != kGzipId2) || (fill_ == 3 && b != kGzipMethodDeflate)) {
          HeaderFault(GzipStatus::kNotGzip);
          return taken;
        }
        if (fill_ == 4 && (b & kFlagsReserved)) {
          HeaderFault(GzipStatus::kReservedFlags);
          return taken;
        }
        if (fill_ < kFixedHeaderSize) continue;
        flags_ = bytes_[3];
        NextPart();
        continue;
      }
      case Part::kExtraLength:
        headerCrc_ = AddCrc(headerCrc_, p, 1);
        bytes_[fill_++] = *p;
        ++taken;
        if (fill_ < 2) continue;
        // Low byte first: 05 01 means 261 bytes to skip.
        extraLeft_ = static_cast<unsigned>(bytes_[0] | (bytes_[1] << 8u));
        part_ = Part::kExtra;
        if (extraLeft_ == 0) NextPart();
        continue;
      case Part::kExtra: {
        // The field may be longer than the chunk; extraLeft_ carries the remainder into the next
        // call.
        unsigned n = left < extraLeft_ ? left : extraLeft_;
        headerCrc_ = AddCrc(headerCrc_, p, n);
        taken += n;
        extraLeft_ -= n;
        if (extraLeft_ == 0) NextPart();
        continue;
      }
      case Part::kName:
      case Part::kComment: {
        // The stored name and the comment are skipped: the output is named
        // by the caller. Each ends with its NUL.
        const void* nul = std::memchr(p, 0, left);
        unsigned n = nul ? static_cast<unsigned>(static_cast<const unsigned char*>(nul) - p) + 1 : left;
        headerCrc_ = AddCrc(headerCrc_, p, n);
        taken += n;
        // Without a NUL the whole chunk belongs to the text, and part_ stays put so that the next
        // chunk resumes the search.
        if (nul) NextPart();
        continue;
      }
      case Part::kHeaderCrc:
        bytes_[fill_++] = *p;
        ++taken;
        if (fill_ < 2) continue;
        // The stored value is the low half of the CRC over all header bytes before it, so these
        // two bytes are not added to headerCrc_. A running value of 0x1234ABCD expects CD AB.
        if (static_cast<uint32_t>(bytes_[0] | (bytes_[1] << 8u)) != (headerCrc_ & 0xFFFFu)) {
          HeaderFault(GzipStatus::kHeaderCrc);
          return taken;
        }
        NextPart();
        continue;
    }
  }
  return taken;
}

}  // namespace codec
