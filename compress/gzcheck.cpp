// Checking a gzip stream fed in pieces: zlib's raw inflate into a scratch window, CRC-32 and length against the
// trailer.
#include "compress/gzcheck.h"

#include <cstring>
#include <new>

namespace {

constexpr unsigned kHeaderSize = 10;  // the fixed header the expander skips
constexpr unsigned kWindowSize = 32768;

uint32_t GetLong(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

TGzipCheck::TGzipCheck() {
  std::memset(&z_, 0, sizeof z_);
  window_ = new (std::nothrow) unsigned char[kWindowSize];
  ready_ = window_ && inflateInit2(&z_, -15) == Z_OK;
  if (!ready_) state_ = kOutOfMemory;
  crc_ = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
}

TGzipCheck::~TGzipCheck() {
  if (ready_) inflateEnd(&z_);
  delete[] window_;
}

TGzipCheck::Result TGzipCheck::Feed(const unsigned char* data, unsigned count) {
  if (state_ != kRunning) return state_;
  // The header is skipped unread, as the expander skips it.
  if (taken_ < kHeaderSize) {
    unsigned skip = static_cast<unsigned>(kHeaderSize - taken_);
    if (skip > count) skip = count;
    taken_ += skip;
    data += skip;
    count -= skip;
  }
  while (count > 0 && !inTrailer_) {
    z_.next_in = const_cast<unsigned char*>(data);
    z_.avail_in = count;
    z_.next_out = window_;
    z_.avail_out = kWindowSize;
    // Z_BLOCK stops at every block boundary, so that the start of the block
    // being decoded is known when something goes wrong in it.
    int rc = inflate(&z_, Z_BLOCK);
    unsigned used = count - z_.avail_in;
    unsigned out = kWindowSize - z_.avail_out;
    if (out > 0) {
      crc_ = static_cast<uint32_t>(crc32(crc_, window_, out));
      decoded_ += out;
    }
    taken_ += used;
    data += used;
    count -= used;
    if (rc == Z_STREAM_END) {
      inTrailer_ = true;
      break;
    }
    if (rc == Z_MEM_ERROR) return state_ = kOutOfMemory;
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      failAt_ = taken_;
      return state_ = kFormatError;
    }
    // Just after an end-of-block code (or before the first block).
    // zlib may hold a few bytes of the next block in its bit buffer: the
    // start is placed early by that much, never late.
    if (z_.data_type & 128) blockStart_ = taken_ - 8 < kHeaderSize ? kHeaderSize : taken_ - 8;
    if (used == 0 && out == 0) break;  // wants more input
  }
  if (inTrailer_) {
    unsigned take = 8 - trailerFill_;
    if (take > count) take = count;
    std::memcpy(trailer_ + trailerFill_, data, take);
    trailerFill_ += take;
    taken_ += take;
    if (trailerFill_ == 8) {
      if (GetLong(trailer_) != crc_)
        state_ = kCrcError;
      else if (GetLong(trailer_ + 4) != static_cast<uint32_t>(decoded_))
        state_ = kLengthError;
      else
        state_ = kIntact;
    }
  }
  return state_;
}

TGzipCheck::Result TGzipCheck::Finish() {
  if (state_ == kRunning) state_ = kTruncated;
  return state_;
}
