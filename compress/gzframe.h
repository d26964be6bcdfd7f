// The one reader of what surrounds the DEFLATE data of a gzip stream (member headers, trailers, what follows a
// member), fed in chunks, shared by the expander and the streaming check of verify.
#pragma once
#include <cstdint>

#include "compress/gzstatus.h"

namespace codec {

// The fixed bytes that begin every gzip member: the two magic bytes and the one compression method, DEFLATE.
constexpr unsigned char kGzipId1 = 0x1F, kGzipId2 = 0x8B, kGzipMethodDeflate = 8;
// zlib's window bits for raw DEFLATE data (the gzip framing being ours) over the largest window, 32 KiB.
constexpr int kRawDeflateWindowBits = -15;

// Reads a gzip stream's framing byte by byte as the bytes come, the
// DEFLATE data between being left to the caller's decoder:
// - the first member must begin with ID1 0x1F, ID2 0x8B and CM 8
//   (kNotGzip otherwise); its reserved flags and a wrong header CRC are
//   refused (kReservedFlags, kHeaderCrc); FEXTRA, FNAME and FCOMMENT are
//   skipped;
// - after each member's DEFLATE data, its 8-byte trailer is checked against
//   the CRC-32 and length the decoder gives (kCrcError, then kLengthError);
// - after a member, zero bytes (the padding of a block device or a tape)
//   are skipped, and any other byte must begin another member whose header
//   is whole and sound; anything else there, or a later header cut or
//   damaged, is kTrailingData.
// A frame for one member alone (`wholeStream` false) starts at the first
// byte of DEFLATE data and ends after that member's trailer: what follows is
// never looked at.
class TGzipFrame {
 public:
  enum class Phase {
    kHeader,   // in a member header (or, between members, in zero padding)
    kDeflate,  // the caller decodes DEFLATE data, then calls DeflateEnded
    kTrailer,  // in a member's trailer
    kEnd,      // one member alone: its trailer was sound, nothing more is read
    kFailed,   // Status() says why
  };

  explicit TGzipFrame(bool wholeStream = true);

  // Takes framing bytes from `data` and returns how many it took: it stops
  // at the first byte of DEFLATE data, at a failure and at the end of a
  // member read alone. Takes nothing outside kHeader and kTrailer.
  unsigned Take(const unsigned char* data, unsigned count);
  // The decoder reached the end of this member's DEFLATE data, having
  // decoded bytes whose CRC-32 (zlib's value) and length (mod 2^32) are given.
  void DeflateEnded(uint32_t crc, uint32_t length);
  // The input has ended: kDone when it ended between members (or after the
  // member read alone), else what its end at this point means (and the frame
  // fails with it).
  GzipStatus Finish();

  Phase State() const { return phase_; }
  // kDone unless the frame failed.
  GzipStatus Status() const { return status_; }
  // Whether the frame is at ease with the input ending now.
  bool AtEnd() const {
    return phase_ == Phase::kEnd || (phase_ == Phase::kHeader && between_ && part_ == Part::kFixed && fill_ == 0);
  }
  // Members whose trailer was found sound.
  int Members() const { return members_; }

 private:
  enum class Part { kFixed, kExtraLength, kExtra, kName, kComment, kHeaderCrc };
  GzipStatus Fail(GzipStatus why);
  // A damaged header: for the first member, `why`; for a later one, bytes
  // that are no part of the archive.
  GzipStatus HeaderFault(GzipStatus why) { return Fail(members_ == 0 ? why : GzipStatus::kTrailingData); }
  void NextPart();
  unsigned TakeHeader(const unsigned char* data, unsigned count);
  unsigned TakeTrailer(const unsigned char* data, unsigned count);

  bool wholeStream_;
  Phase phase_;
  Part part_ = Part::kFixed;
  GzipStatus status_ = GzipStatus::kDone;
  bool between_ = false;          // after a member: zero padding may come before the next header
  unsigned char bytes_[10] = {};  // the fixed header, the extra length, the header CRC or the trailer
  unsigned fill_ = 0;
  unsigned char flags_ = 0;
  unsigned extraLeft_ = 0;
  uint32_t headerCrc_ = 0;  // zlib's CRC-32 of the header bytes so far
  uint32_t crc_ = 0;        // of the member's decoded bytes
  uint32_t length_ = 0;
  int members_ = 0;
};

}  // namespace codec
