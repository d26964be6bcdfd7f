// Checking a gzip stream fed in pieces: the expander's framing reader around zlib's raw inflate into a scratch
// window, CRC-32 and length against each trailer.
#include "compress/gzcheck.h"

#include <cstring>
#include <new>

namespace codec {

namespace {
// Decodes a gzip stream and throws the output away, keeping only checksums, counts and a verdict.
// Feed gives each byte either to the framing reader or to zlib, as the frame's phase demands, and
// loops because one chunk may cross several headers, data runs and trailers. When zlib reaches the
// end of a member, that member's CRC and length go to the frame, which compares them with the
// trailer. Finish must follow the last Feed, since only it can tell a complete stream from a cut
// one.
constexpr unsigned kWindowSize = 32768;
}  // namespace

TGzipCheck::TGzipCheck() {
  std::memset(&z_, 0, sizeof z_);
  window_.reset(new (std::nothrow) unsigned char[kWindowSize]);
  ready_ = window_ && inflateInit2(&z_, kRawDeflateWindowBits) == Z_OK;
  crc_ = allCrc_ = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
  if (!ready_) Fail(GzipStatus::kOutOfMemory);
}

TGzipCheck::~TGzipCheck() {
  if (ready_) inflateEnd(&z_);
}

bool TGzipCheck::Fail(GzipStatus why) {
  // Feed adds a step's bytes to taken_ before failing, so a wrong first byte gives position 1.
  failAt_ = taken_;
  status_ = why;
  running_ = false;
  return false;
}

bool TGzipCheck::Feed(const unsigned char* data, unsigned count) {
  while (count > 0 && running_) {
    if (frame_.State() == TGzipFrame::Phase::kFailed) return Fail(frame_.Status());
    if (frame_.State() != TGzipFrame::Phase::kDeflate) {
      unsigned used = frame_.Take(data, count);
      taken_ += used;
      data += used;
      count -= used;
      if (frame_.State() == TGzipFrame::Phase::kFailed) return Fail(frame_.Status());
      continue;
    }
    z_.next_in = const_cast<unsigned char*>(data);
    z_.avail_in = count;
    // The window restarts on every call, overwriting the last output: inflate keeps its own
    // history for back-references.
    z_.next_out = window_.get();
    z_.avail_out = kWindowSize;
    int rc = inflate(&z_, Z_NO_FLUSH);
    unsigned used = count - z_.avail_in;
    unsigned out = kWindowSize - z_.avail_out;
    if (out > 0) {
      crc_ = static_cast<uint32_t>(crc32(crc_, window_.get(), out));
      allCrc_ = static_cast<uint32_t>(crc32(allCrc_, window_.get(), out));
      decoded_ += out;
      memberLength_ += out;
    }
    taken_ += used;
    data += used;
    count -= used;
    if (rc == Z_STREAM_END) {
      frame_.DeflateEnded(crc_, memberLength_);
      // Keeps zlib's allocations and raw mode for the next member; allCrc_ and decoded_ run on.
      inflateReset(&z_);
      crc_ = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
      memberLength_ = 0;
      continue;
    }
    if (rc == Z_MEM_ERROR) return Fail(GzipStatus::kOutOfMemory);
    if (rc != Z_OK && rc != Z_BUF_ERROR) return Fail(GzipStatus::kFormat);
    if (used == 0 && out == 0) return Fail(GzipStatus::kFormat);  // zlib moved nothing: never loop
  }
  return running_;
}

GzipStatus TGzipCheck::Finish() {
  // After a failure or an earlier Finish, the recorded status is returned again.
  if (!running_) return status_;
  GzipStatus end = frame_.Finish();
  running_ = false;
  if (end != GzipStatus::kDone) {
    failAt_ = taken_;
    status_ = end;
  }
  return status_;
}

}  // namespace codec
