// The gzip stream codec: header and trailer written here, DEFLATE by zlib, CRC-32 by zlib.
#include "compress/gzip.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/progress.h"
#include "platform/file.h"

TGzipState GzipState;

namespace {

// The codec's buffers, set aside once for the life of the process.
constexpr unsigned kWindowSize = 65536;  // compressor input: a 32 KB window that slides by 32 KB
constexpr unsigned kSlide = 32768;
constexpr unsigned kOutBufSize = 16384;     // compressor output, written whenever full
constexpr unsigned kInBufSize = 32768;      // expander input, refilled whenever empty
constexpr unsigned kOutWindowSize = 32768;  // expander output window, written whenever full

unsigned char g_window[kWindowSize];
unsigned char g_outbuf[kOutBufSize];
unsigned char g_inbuf[kInBufSize];
unsigned char g_outwin[kOutWindowSize];

// Writes all of `count` bytes, continuing short writes, and counts every
// byte written. A failed write, or one that moves no byte (a full disk can
// answer so), is reported once and ends the call: it is never retried.
bool WriteAll(int fd, const unsigned char* data, unsigned count) {
  while (count > 0) {
    int n = kv::FileWrite(fd, data, count);
    if (n <= 0 || static_cast<unsigned>(n) > count) {
      GzipWriteError();
      return false;
    }
    GzipState.OutputCount += static_cast<uint32_t>(n);
    data += n;
    count -= static_cast<unsigned>(n);
  }
  return true;
}

void PutLong(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t GetLong(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// zlib keeps the CRC register complemented; the state shows the register.
void AddCrc(const unsigned char* data, unsigned count) {
  GzipState.Crc = ~static_cast<uint32_t>(crc32(~GzipState.Crc, data, count));
}

// Reads one chunk of the input to compress: the bytes read, 0 at the end of
// the file, -1 when the read failed (reported). A failed read is not taken
// for the end of the file: that would finish a sound-looking member over a
// part of the file and call it a success.
int ReadChunk(int fd, unsigned char* buffer, unsigned count) {
  errno = 0;
  int n = kv::FileRead(fd, buffer, count);
  if (n < 0) {
    if (errno == 0) errno = EIO;
    GzipReadError();
    return -1;
  }
  if (n == 0) return 0;
  GzipState.InputCount += static_cast<uint32_t>(n);
  AddCrc(buffer, static_cast<unsigned>(n));
  ProgressOut.Add(n);
  return n;
}

// The expander's read-ahead over its input handle: header bytes, DEFLATE
// data and trailers of every member all come through it, so nothing read
// ahead is lost between them.
struct InputBuffer {
  int fd;
  unsigned fill = 0;
  unsigned pos = 0;
  bool failed = false;  // the last read failed (not the end of the file)
  // Keeps the unread bytes and reads behind them until the buffer is full or
  // a read gives nothing; returns the bytes now unread. Prints nothing.
  unsigned Load() {
    if (pos > 0) {
      std::memmove(g_inbuf, g_inbuf + pos, fill - pos);
      fill -= pos;
      pos = 0;
    }
    errno = 0;
    failed = false;
    unsigned before = fill;
    while (fill < kInBufSize) {
      int n = kv::FileRead(fd, g_inbuf + fill, kInBufSize - fill);
      if (n < 0) failed = true;
      if (n <= 0) break;
      fill += static_cast<unsigned>(n);
    }
    if (failed && errno == 0) errno = EIO;
    GzipState.InputCount += fill - before;
    ProgressOut.Add(fill - before);
    return fill - pos;
  }
  // Refills an exhausted buffer. False (reported) when no byte came.
  bool Refill() {
    if (Load() == 0) {
      GzipReadError();
      return false;
    }
    return true;
  }
  // The next byte; false (reported) at the end of the input.
  bool Byte(unsigned char& b) {
    if (pos == fill && !Refill()) return false;
    b = g_inbuf[pos++];
    return true;
  }
};

// Writes the decoded part of the output window.
bool FlushWindow(int fd, unsigned count) {
  if (count == 0) return true;
  AddCrc(g_outwin, count);
  return WriteAll(fd, g_outwin, count);
}

}  // namespace

void SetGzipName(char (&name)[TGzipState::kNameSize], const char* path) {
  std::snprintf(name, sizeof name, "%s", path ? path : "");
}

void GzipError(const char* message) { ConsoleOut.Print("%s: %s\n", GzipState.InputName, message); }

void GzipReadError() {
  if (errno != 0)
    ConsoleOut.PrintColor(kColorRed, "%s : %s\n", GzipState.InputName, "erreur");
  else
    ConsoleOut.PrintColor(kColorRed, "%s: fin de fichier inattendue\n", GzipState.InputName);
}

void GzipWriteError() { ConsoleOut.PrintColor(kColorRed, "%s : %s\n", GzipState.OutputName, "erreur"); }

GzipResult GzipCompress(int input, int output) {
  int level = GzipState.CompressionLevel;
  if (level < 1 || level > 9) level = 6;
  GzipState.Crc = 0xFFFFFFFFu;

  unsigned char header[10] = {0x1F, 0x8B, 8, 0};
  PutLong(header + 4, GzipState.TimeStamp);
  header[8] = static_cast<unsigned char>(level == 1 ? 4 : level == 9 ? 2 : 0);
  header[9] = 3;

  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    GzipError("out of memory");
    return kGzipFailed;
  }
  std::memcpy(g_outbuf, header, sizeof header);
  z.next_out = g_outbuf + sizeof header;
  z.avail_out = kOutBufSize - sizeof header;

  GzipResult result = kGzipDone;
  bool end = false;
  bool first = true;
  while (result == kGzipDone) {
    if (z.avail_in == 0 && !end) {
      unsigned want = first ? kWindowSize : kSlide;
      first = false;
      int n = ReadChunk(input, g_window, want);
      if (n < 0) {
        result = kGzipFailed;
        break;
      }
      z.next_in = g_window;
      z.avail_in = static_cast<unsigned>(n);
      if (n == 0) end = true;
    }
    int rc = deflate(&z, end ? Z_FINISH : Z_NO_FLUSH);
    if (z.avail_out == 0) {
      if (!WriteAll(output, g_outbuf, kOutBufSize)) {
        result = kGzipFailed;
        break;
      }
      z.next_out = g_outbuf;
      z.avail_out = kOutBufSize;
    }
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      GzipError("invalid compressed data--format violated");
      result = kGzipFailed;
    }
  }
  deflateEnd(&z);
  if (result != kGzipDone) return result;

  unsigned char trailer[8];
  PutLong(trailer, ~GzipState.Crc);
  PutLong(trailer + 4, GzipState.InputCount);
  unsigned pending = kOutBufSize - z.avail_out;
  if (pending + sizeof trailer > kOutBufSize) {
    if (!WriteAll(output, g_outbuf, pending)) return kGzipFailed;
    pending = 0;
  }
  std::memcpy(g_outbuf + pending, trailer, sizeof trailer);
  pending += sizeof trailer;
  if (!WriteAll(output, g_outbuf, pending)) return kGzipFailed;
  return kGzipDone;
}

namespace {

// Decodes one member's DEFLATE data from the buffer's position and checks
// its trailer against the CRC and the length of this member's output.
GzipResult ExpandMember(InputBuffer& in, int output) {
  GzipState.Crc = 0xFFFFFFFFu;
  const uint32_t startCount = GzipState.OutputCount;

  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (inflateInit2(&z, -15) != Z_OK) {
    GzipError("out of memory");
    return kGzipFailed;
  }
  z.next_in = g_inbuf + in.pos;
  z.avail_in = in.fill - in.pos;
  z.next_out = g_outwin;
  z.avail_out = kOutWindowSize;

  GzipResult result = kGzipDone;
  for (;;) {
    if (z.avail_in == 0) {
      in.pos = in.fill;
      if (!in.Refill()) {
        result = kGzipFailed;
        break;
      }
      z.next_in = g_inbuf;
      z.avail_in = in.fill;
    }
    int rc = inflate(&z, Z_NO_FLUSH);
    if (z.avail_out == 0) {
      if (!FlushWindow(output, kOutWindowSize)) {
        result = kGzipFailed;
        break;
      }
      z.next_out = g_outwin;
      z.avail_out = kOutWindowSize;
    }
    if (rc == Z_STREAM_END) break;
    if (rc == Z_MEM_ERROR) {
      GzipError("out of memory");
      result = kGzipFailed;
      break;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      GzipError("invalid compressed data--format violated");
      result = kGzipFailed;
      break;
    }
  }
  // What zlib left unused in the input buffer begins the trailer.
  if (result == kGzipDone) in.pos = static_cast<unsigned>(z.next_in - g_inbuf);
  unsigned decoded = kOutWindowSize - z.avail_out;
  inflateEnd(&z);
  if (result != kGzipDone) return result;
  if (!FlushWindow(output, decoded)) return kGzipFailed;

  unsigned char trailer[8];
  for (unsigned char& b : trailer)
    if (!in.Byte(b)) return kGzipFailed;
  if (GetLong(trailer) != ~GzipState.Crc) {
    GzipError("invalid compressed data--crc error");
    return kGzipFailed;
  }
  if (GetLong(trailer + 4) != GzipState.OutputCount - startCount) {
    GzipError("invalid compressed data--length error");
    return kGzipFailed;
  }
  return kGzipDone;
}

// Header flags (FLG).
constexpr unsigned char kFlagHcrc = 0x02, kFlagExtra = 0x04, kFlagName = 0x08, kFlagComment = 0x10;
constexpr unsigned char kFlagsReserved = 0xE0;

// Reads one member header with its optional fields, up to the first byte of
// DEFLATE data. The first member's ID and method bytes are not looked at
// (streams were always read so); a later member has been recognised by its
// ID bytes, and its method must be deflate.
GzipResult ReadMemberHeader(InputBuffer& in, bool first) {
  unsigned char fixed[10];
  for (unsigned char& b : fixed)
    if (!in.Byte(b)) return kGzipFailed;
  uLong crc = crc32(0L, fixed, sizeof fixed);
  const unsigned char flags = fixed[3];
  if (!first && fixed[2] != 8) {
    GzipError("invalid compressed data--format violated");
    return kGzipFailed;
  }
  if (flags & kFlagsReserved) {
    GzipError("invalid compressed data--reserved header flags set");
    return kGzipFailed;
  }
  unsigned char b = 0;
  if (flags & kFlagExtra) {
    unsigned char len[2];
    for (unsigned char& x : len) {
      if (!in.Byte(x)) return kGzipFailed;
      crc = crc32(crc, &x, 1);
    }
    for (unsigned n = len[0] | (len[1] << 8u); n > 0; --n) {
      if (!in.Byte(b)) return kGzipFailed;
      crc = crc32(crc, &b, 1);
    }
  }
  // The stored name and the comment are skipped: the output is named by the caller.
  for (unsigned char field : {kFlagName, kFlagComment}) {
    if (!(flags & field)) continue;
    do {
      if (!in.Byte(b)) return kGzipFailed;
      crc = crc32(crc, &b, 1);
    } while (b != 0);
  }
  if (flags & kFlagHcrc) {
    unsigned char stored[2];
    for (unsigned char& x : stored)
      if (!in.Byte(x)) return kGzipFailed;
    if (static_cast<uLong>(stored[0] | (stored[1] << 8u)) != (crc & 0xFFFFu)) {
      GzipError("invalid compressed data--header crc error");
      return kGzipFailed;
    }
  }
  return kGzipDone;
}

}  // namespace

GzipResult GzipExpand(int input, int output) {
  InputBuffer in{input};
  return ExpandMember(in, output);
}

GzipResult GzipExpandStream(int input, int output) {
  InputBuffer in{input};
  for (bool first = true;; first = false) {
    if (ReadMemberHeader(in, first) != kGzipDone || ExpandMember(in, output) != kGzipDone) return kGzipFailed;
    // Another member follows when its two ID bytes do; anything else after
    // a member (padding, other data) is left alone.
    if (in.fill - in.pos < 2) in.Load();
    if (in.failed && in.fill - in.pos < 2) {
      GzipReadError();
      return kGzipFailed;
    }
    if (in.fill - in.pos < 2 || g_inbuf[in.pos] != 0x1F || g_inbuf[in.pos + 1] != 0x8B) return kGzipDone;
  }
}
