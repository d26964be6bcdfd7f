// Checking a gzip stream fed in pieces, as the expander would read it, without writing what it decodes.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <memory>

#include "compress/gzframe.h"
#include "compress/gzip.h"

namespace codec {

// Takes the bytes of one stream from its first byte on, in any chunks, and
// reads it exactly as the expander reads it (TGzipCodec::ExpandStream): the
// same framing reader (TGzipFrame) for headers, trailers and zero padding,
// each member's DEFLATE data decoded into a scratch window with the CRC-32
// and the length of what it decodes. The stream is intact when Finish, at
// the archive's end, finds it where a stream may end. Memory is fixed:
// zlib's state and one 32 KB window.
class TGzipCheck {
 public:
  TGzipCheck();
  ~TGzipCheck();
  TGzipCheck(const TGzipCheck&) = delete;
  TGzipCheck& operator=(const TGzipCheck&) = delete;

  // Feeds the next `count` bytes of the stream. Once the check has failed
  // further bytes are ignored. Returns Running().
  bool Feed(const unsigned char* data, unsigned count);
  // No more bytes: the stream's status (kDone when intact).
  GzipStatus Finish();
  // Neither failed nor finished.
  bool Running() const { return running_; }
  // kDone while running and after an intact stream, else the failure.
  GzipStatus Status() const { return status_; }

  // Stream offset of the byte at which a failure was found (the bytes taken
  // by then); -1 before a failure.
  int64_t FailPosition() const { return failAt_; }
  // Bytes taken so far, and bytes decoded.
  int64_t Taken() const { return taken_; }
  int64_t Decoded() const { return decoded_; }
  // zlib's CRC-32 of everything decoded, over all members.
  uint32_t DecodedCrc() const { return allCrc_; }

 private:
  bool Fail(GzipStatus why);

  z_stream z_;
  bool ready_ = false;
  bool running_ = true;
  GzipStatus status_ = GzipStatus::kDone;
  TGzipFrame frame_;
  int64_t taken_ = 0;  // stream bytes fed so far
  int64_t failAt_ = -1;
  int64_t decoded_ = 0;        // over all members
  uint32_t memberLength_ = 0;  // decoded in the current member (mod 2^32)
  uint32_t crc_ = 0;           // zlib's running value for the current member
  uint32_t allCrc_ = 0;        // and over everything decoded
  std::unique_ptr<unsigned char[]> window_;
};

}  // namespace codec
