// Checking a gzip stream fed in pieces: each member's header read as the expander reads it, zlib's raw inflate into
// a scratch window, CRC-32 and length against each trailer.
#include "compress/gzcheck.h"

#include <cstring>
#include <new>

namespace {

constexpr unsigned kWindowSize = 32768;
constexpr unsigned char kFlagHcrc = 0x02, kFlagExtra = 0x04, kFlagName = 0x08, kFlagComment = 0x10;
constexpr unsigned char kFlagsReserved = 0xE0;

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
  StartMember();
}

TGzipCheck::~TGzipCheck() {
  if (ready_) inflateEnd(&z_);
  delete[] window_;
}

void TGzipCheck::StartMember() {
  phase_ = kFixedHeader;
  fill_ = 0;
  headerCrc_ = crc32(0L, Z_NULL, 0);
  crc_ = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
  memberDecoded_ = 0;
}

TGzipCheck::Result TGzipCheck::Fail(Result why) {
  failAt_ = taken_;
  return state_ = why;
}

// One byte of a header, a trailer or what follows a member.
TGzipCheck::Result TGzipCheck::HeaderByte(unsigned char b) {
  ++taken_;
  if (phase_ != kTrailer && phase_ != kBetween && phase_ != kHeaderCrc) headerCrc_ = crc32(headerCrc_, &b, 1);
  switch (phase_) {
    case kFixedHeader:
      bytes_[fill_++] = b;
      if (fill_ < 10) return state_;
      flags_ = bytes_[3];
      // The first member's ID and method bytes are not looked at, as the
      // expander does not look at them; a later member must be deflate.
      if (!first_ && bytes_[2] != 8) return Fail(kFormatError);
      if (flags_ & kFlagsReserved) return Fail(kFormatError);
      fill_ = 0;
      phase_ = kExtraLength;
      break;
    case kExtraLength:
      bytes_[fill_++] = b;
      if (fill_ < 2) return state_;
      left_ = bytes_[0] | (bytes_[1] << 8u);
      phase_ = kExtra;
      break;
    case kExtra:
      --left_;
      break;
    case kName:
    case kComment:
      if (b != 0) return state_;  // the field ends with its NUL
      phase_ = phase_ == kName ? kComment : kHeaderCrc;
      fill_ = 0;
      return NextHeaderPart();
    case kHeaderCrc:
      bytes_[fill_++] = b;
      if (fill_ < 2) return state_;
      if (static_cast<uLong>(bytes_[0] | (bytes_[1] << 8u)) != (headerCrc_ & 0xFFFFu)) return Fail(kFormatError);
      phase_ = kDeflate;
      return state_;
    case kTrailer:
      bytes_[fill_++] = b;
      if (fill_ < 8) return state_;
      if (GetLong(bytes_) != crc_) return state_ = kCrcError;
      if (GetLong(bytes_ + 4) != static_cast<uint32_t>(memberDecoded_)) return state_ = kLengthError;
      phase_ = kBetween;
      fill_ = 0;
      return state_;
    case kBetween:
      bytes_[fill_++] = b;
      if (fill_ < 2) return state_;
      // Another member follows when its ID bytes do; anything else after a
      // member is left alone.
      if (bytes_[0] != 0x1F || bytes_[1] != 0x8B) return state_ = kIntact;
      first_ = false;
      inflateReset(&z_);
      StartMember();
      bytes_[0] = 0x1F;
      bytes_[1] = 0x8B;
      fill_ = 2;
      headerCrc_ = crc32(headerCrc_, bytes_, 2);
      return state_;
    case kDeflate:
      break;
  }
  return NextHeaderPart();
}

// Moves past the optional header fields that the flags do not announce.
TGzipCheck::Result TGzipCheck::NextHeaderPart() {
  for (;;) {
    switch (phase_) {
      case kExtraLength:
        if (flags_ & kFlagExtra) return state_;
        phase_ = kName;
        continue;
      case kExtra:
        if ((flags_ & kFlagExtra) && left_ > 0) return state_;
        phase_ = kName;
        continue;
      case kName:
        if (flags_ & kFlagName) return state_;
        phase_ = kComment;
        continue;
      case kComment:
        if (flags_ & kFlagComment) return state_;
        phase_ = kHeaderCrc;
        fill_ = 0;
        continue;
      case kHeaderCrc:
        if (flags_ & kFlagHcrc) return state_;
        phase_ = kDeflate;
        continue;
      default:
        return state_;
    }
  }
}

TGzipCheck::Result TGzipCheck::Feed(const unsigned char* data, unsigned count) {
  while (count > 0 && state_ == kRunning) {
    if (phase_ != kDeflate) {
      HeaderByte(*data);
      ++data;
      --count;
      if (phase_ == kDeflate) blockStart_ = taken_;
      continue;
    }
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
      memberDecoded_ += out;
    }
    taken_ += used;
    data += used;
    count -= used;
    if (rc == Z_STREAM_END) {
      phase_ = kTrailer;
      fill_ = 0;
      continue;
    }
    if (rc == Z_MEM_ERROR) return state_ = kOutOfMemory;
    if (rc != Z_OK && rc != Z_BUF_ERROR) return Fail(kFormatError);
    // Just after an end-of-block code. zlib may hold a few bytes of the next
    // block in its bit buffer: the start is placed early by that much, never
    // late.
    if (z_.data_type & 128) blockStart_ = taken_ - 8 < 0 ? 0 : taken_ - 8;
    if (used == 0 && out == 0) break;  // wants more input
  }
  return state_;
}

TGzipCheck::Result TGzipCheck::Finish() {
  if (state_ != kRunning) return state_;
  // The end of the input right after a member, or one byte after it, ends
  // the stream; anywhere else it comes too early.
  state_ = phase_ == kBetween ? kIntact : kTruncated;
  return state_;
}
