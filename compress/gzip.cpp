// The gzip stream codec: header and trailer written here, DEFLATE by zlib, CRC-32 by zlib; framing read by TGzipFrame.
#include "compress/gzip.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "compress/gzframe.h"
#include "console/progress.h"
#include "platform/file.h"

using namespace console;

namespace codec {

TGzipState GzipState;

namespace {

// The codec's buffers, obtained with the codec and released with it.
constexpr unsigned kWindowSize = 65536;  // compressor input: a 32 KB window that slides by 32 KB
constexpr unsigned kSlide = 32768;
constexpr unsigned kOutBufSize = 16384;     // compressor output, written whenever full
constexpr unsigned kInBufSize = 32768;      // expander input, refilled whenever empty
constexpr unsigned kOutWindowSize = 32768;  // expander output window, written whenever full
constexpr unsigned kHeaderSize = 10;
constexpr unsigned kTrailerSize = 8;
constexpr unsigned char kOsUnix = 3;  // the OS byte the codec has always written
// The header's extra flags (XFL): the slowest level and the fastest say so.
constexpr unsigned char kXflSlowest = 2, kXflFastest = 4;
// zlib's default memory for the compressor's state.
constexpr int kMemLevel = 8;

void PutLong(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

TGzipResult Failure(GzipStatus status, int error = 0) {
  TGzipResult r;
  r.status = status;
  r.error = error;
  return r;
}

}  // namespace

// The expander's read-ahead over its input handle: header bytes, DEFLATE
// data and trailers of every member all come through it, so nothing read
// ahead is lost between them.
class TGzipCodec::InputBuffer {
 public:
  InputBuffer(int fd, unsigned char* buffer, TGzipState& state) : fd_(fd), buffer_(buffer), state_(state) {}
  unsigned char* Next() { return buffer_ + pos_; }
  unsigned Unread() const { return fill_ - pos_; }
  void Skip(unsigned n) { pos_ += n; }
  bool failed = false;  // the last load ended on a failed read (not the end of the file)
  int error = 0;        // its errno
  // Reads into an exhausted buffer until it is full or a read gives
  // nothing; returns the bytes now unread.
  unsigned Load() {
    fill_ = pos_ = 0;
    errno = 0;
    failed = false;
    while (fill_ < kInBufSize) {
      int n = kv::FileRead(fd_, buffer_ + fill_, kInBufSize - fill_);
      if (n < 0) {
        failed = true;
        error = errno != 0 ? errno : EIO;
      }
      if (n <= 0) break;
      fill_ += static_cast<unsigned>(n);
    }
    state_.InputCount += fill_;
    ProgressOut.Add(fill_);
    return fill_;
  }

 private:
  int fd_;
  unsigned char* buffer_;
  TGzipState& state_;
  unsigned fill_ = 0;
  unsigned pos_ = 0;
};

TGzipCodec::TGzipCodec(TGzipState& state) : state_(state) {
  buffers_.reset(new (std::nothrow) unsigned char[kWindowSize + kOutBufSize + kInBufSize + kOutWindowSize]);
  if (!buffers_) return;
  window_ = buffers_.get();
  outbuf_ = window_ + kWindowSize;
  inbuf_ = outbuf_ + kOutBufSize;
  outwin_ = inbuf_ + kInBufSize;
}

TGzipCodec::~TGzipCodec() = default;

// Writes all of `count` bytes, continuing short writes, and counts every
// byte written. A failed write, or one that moves no byte (a full disk can
// answer so), ends the call: it is never retried.
bool TGzipCodec::WriteAll(int fd, const unsigned char* data, unsigned count, TGzipResult& result) {
  while (count > 0) {
    errno = 0;
    int n = kv::FileWrite(fd, data, count);
    if (n <= 0 || static_cast<unsigned>(n) > count) {
      result = Failure(GzipStatus::kWriteError, n < 0 ? errno : 0);
      return false;
    }
    state_.OutputCount += static_cast<uint32_t>(n);
    data += n;
    count -= static_cast<unsigned>(n);
  }
  return true;
}

TGzipResult TGzipCodec::Compress(int input, int output) { return CompressPrefix(input, output, -1, nullptr); }

TGzipResult TGzipCodec::CompressPrefix(int input, int output, int64_t stopAt, bool* whole) {
  if (whole) *whole = true;
  if (!buffers_) return Failure(GzipStatus::kOutOfMemory);
  int level = state_.CompressionLevel;
  if (level < 1 || level > 9) level = 6;
  state_.Crc = 0xFFFFFFFFu;

  unsigned char header[kHeaderSize] = {kGzipId1, kGzipId2, kGzipMethodDeflate, 0};
  PutLong(header + 4, state_.TimeStamp);
  header[8] = static_cast<unsigned char>(level == 1 ? kXflFastest : level == 9 ? kXflSlowest : 0);
  header[9] = kOsUnix;

  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (deflateInit2(&z, level, Z_DEFLATED, kRawDeflateWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
    return Failure(GzipStatus::kOutOfMemory);
  std::memcpy(outbuf_, header, sizeof header);
  z.next_out = outbuf_ + sizeof header;
  z.avail_out = kOutBufSize - sizeof header;

  TGzipResult result;
  bool end = false;
  bool first = true;
  int64_t written = 0;
  while (result.Done()) {
    if (z.avail_in == 0 && !end) {
      // A failed read is not taken for the end of the file: that would
      // finish a sound-looking member over a part of the file.
      unsigned want = first ? kWindowSize : kSlide;
      first = false;
      errno = 0;
      int n = kv::FileRead(input, window_, want);
      if (n < 0) {
        result = Failure(GzipStatus::kReadError, errno != 0 ? errno : EIO);
        break;
      }
      if (n > 0) {
        state_.InputCount += static_cast<uint32_t>(n);
        state_.Crc = ~static_cast<uint32_t>(crc32(~state_.Crc, window_, static_cast<unsigned>(n)));
        ProgressOut.Add(n);
      }
      z.next_in = window_;
      z.avail_in = static_cast<unsigned>(n);
      if (n == 0) end = true;
    }
    int rc = deflate(&z, end ? Z_FINISH : Z_NO_FLUSH);
    if (z.avail_out == 0) {
      if (!WriteAll(output, outbuf_, kOutBufSize, result)) break;
      z.next_out = outbuf_;
      z.avail_out = kOutBufSize;
      written += kOutBufSize;
      // The same calls as for the whole member up to here: the same bytes.
      if (stopAt >= 0 && written >= stopAt && rc != Z_STREAM_END) {
        deflateEnd(&z);
        if (whole) *whole = false;
        return result;
      }
    }
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK && rc != Z_BUF_ERROR) result = Failure(GzipStatus::kFormat);
  }
  deflateEnd(&z);
  if (!result.Done()) return result;

  unsigned char trailer[kTrailerSize];
  PutLong(trailer, ~state_.Crc);
  PutLong(trailer + 4, state_.InputCount);
  unsigned pending = kOutBufSize - z.avail_out;
  if (pending + sizeof trailer > kOutBufSize) {
    if (!WriteAll(output, outbuf_, pending, result)) return result;
    pending = 0;
  }
  std::memcpy(outbuf_ + pending, trailer, sizeof trailer);
  pending += sizeof trailer;
  WriteAll(output, outbuf_, pending, result);
  return result;
}

TGzipResult TGzipCodec::ExpandFrom(int input, int output, bool wholeStream) {
  if (!buffers_) return Failure(GzipStatus::kOutOfMemory);
  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (inflateInit2(&z, kRawDeflateWindowBits) != Z_OK) return Failure(GzipStatus::kOutOfMemory);
  InputBuffer in(input, inbuf_, state_);
  TGzipFrame frame(wholeStream);
  TGzipResult result;
  state_.Crc = 0xFFFFFFFFu;
  uint32_t memberStart = state_.OutputCount;
  z.next_out = outwin_;
  z.avail_out = kOutWindowSize;
  // Adds the decoded part of the window to the CRC and writes it out.
  auto flushWindow = [&]() {
    unsigned count = kOutWindowSize - z.avail_out;
    z.next_out = outwin_;
    z.avail_out = kOutWindowSize;
    if (count == 0) return true;
    state_.Crc = ~static_cast<uint32_t>(crc32(~state_.Crc, outwin_, count));
    return WriteAll(output, outwin_, count, result);
  };
  for (;;) {
    if (frame.State() == TGzipFrame::Phase::kFailed) {
      result = Failure(frame.Status());
      break;
    }
    if (frame.State() == TGzipFrame::Phase::kEnd) break;
    if (in.Unread() == 0 && in.Load() == 0) {
      result = in.failed ? Failure(GzipStatus::kReadError, in.error) : Failure(frame.Finish());
      break;
    }
    if (frame.State() != TGzipFrame::Phase::kDeflate) {
      in.Skip(frame.Take(in.Next(), in.Unread()));
      continue;
    }
    z.next_in = in.Next();
    z.avail_in = in.Unread();
    int rc = inflate(&z, Z_NO_FLUSH);
    in.Skip(in.Unread() - z.avail_in);
    if (z.avail_out == 0 && !flushWindow()) break;
    if (rc == Z_STREAM_END) {
      // What zlib left unused in the input buffer begins the trailer.
      if (!flushWindow()) break;
      frame.DeflateEnded(~state_.Crc, state_.OutputCount - memberStart);
      inflateReset(&z);
      state_.Crc = 0xFFFFFFFFu;
      memberStart = state_.OutputCount;
      continue;
    }
    if (rc == Z_MEM_ERROR) {
      result = Failure(GzipStatus::kOutOfMemory);
      break;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      result = Failure(GzipStatus::kFormat);
      break;
    }
  }
  inflateEnd(&z);
  return result;
}

TGzipResult TGzipCodec::Expand(int input, int output) { return ExpandFrom(input, output, false); }
TGzipResult TGzipCodec::ExpandStream(int input, int output) { return ExpandFrom(input, output, true); }

void SetGzipName(char (&name)[TGzipState::kNameSize], const char* path) {
  std::snprintf(name, sizeof name, "%s", path ? path : "");
}

TGzipResult GzipCompress(int input, int output) { return TGzipCodec().Compress(input, output); }
TGzipResult GzipExpand(int input, int output) { return TGzipCodec().Expand(input, output); }
TGzipResult GzipExpandStream(int input, int output) { return TGzipCodec().ExpandStream(input, output); }

}  // namespace codec
