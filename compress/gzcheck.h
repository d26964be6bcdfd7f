// Checking a gzip stream fed in pieces, as the expander would read it, without writing what it decodes.
#pragma once
#include <zlib.h>

#include <cstdint>

// Takes the bytes of one stream from its first byte on, in any chunks, and
// reads it as the expander reads it (GzipExpandStream): each member's header
// with its optional fields (reserved flags and a wrong header CRC refused,
// the first member's ID and method bytes not looked at), its DEFLATE data
// decoded into a scratch window with the CRC-32 and the length of what it
// decodes, its trailer checked; another member follows when its ID bytes
// do, anything else after a member is ignored. Memory is fixed: zlib's state
// and one 32 KB window.
class TGzipCheck {
 public:
  enum Result {
    kRunning,      // more bytes are wanted
    kIntact,       // the DEFLATE data decoded and CRC32 and ISIZE match
    kFormatError,  // the DEFLATE data cannot be decoded (at FailPosition)
    kCrcError,     // decoded to the end, CRC32 differs
    kLengthError,  // decoded to the end, CRC32 matches, ISIZE differs
    kTruncated,    // Finish came before the trailer was complete
    kOutOfMemory,
  };

  TGzipCheck();
  ~TGzipCheck();
  TGzipCheck(const TGzipCheck&) = delete;
  TGzipCheck& operator=(const TGzipCheck&) = delete;

  // Feeds the next `count` bytes of the stream. Returns the state after
  // them; once it is not kRunning further bytes are ignored (bytes after
  // the trailer are no part of the stream).
  Result Feed(const unsigned char* data, unsigned count);
  // No more bytes: kTruncated when the stream was still running.
  Result Finish();
  Result State() const { return state_; }

  // Stream offset of the byte at which the decoder stopped on a format
  // error (what it had taken in by then).
  int64_t FailPosition() const { return failAt_; }
  // Stream offset at which the block the decoder was in began (placed up to
  // 8 bytes early, never late): every byte before it decoded into whole
  // blocks. The damage behind a format error
  // lies at or after this offset unless an earlier damage happened to
  // decode into something that looked like whole blocks.
  int64_t BlockStart() const { return blockStart_; }
  // Bytes taken so far, and bytes decoded.
  int64_t Taken() const { return taken_; }
  int64_t Decoded() const { return decoded_; }

 private:
  enum Phase { kFixedHeader, kExtraLength, kExtra, kName, kComment, kHeaderCrc, kDeflate, kTrailer, kBetween };
  void StartMember();
  Result Fail(Result why);
  Result HeaderByte(unsigned char b);
  Result NextHeaderPart();

  z_stream z_;
  bool ready_ = false;
  Result state_ = kRunning;
  Phase phase_ = kFixedHeader;
  bool first_ = true;
  unsigned char bytes_[10] = {};  // the header, trailer or ID bytes being gathered
  unsigned fill_ = 0;
  unsigned char flags_ = 0;
  unsigned left_ = 0;  // bytes of the extra field still to skip
  uLong headerCrc_ = 0;
  int64_t taken_ = 0;  // stream bytes fed so far
  int64_t failAt_ = -1;
  int64_t blockStart_ = 0;
  int64_t decoded_ = 0;        // over all members
  int64_t memberDecoded_ = 0;  // in the current member
  uint32_t crc_ = 0;           // zlib's running value for the current member
  unsigned char* window_ = nullptr;
};
