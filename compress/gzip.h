// The gzip stream codec over zlib's raw deflate: writes one RFC 1952 member with a fixed 10-byte header,
// reads every header the format allows and several members in a row. It prints nothing: each call returns
// what happened, and the front-end (compress/gzreport.h) says it.
#pragma once
#include <cstdint>
#include <memory>

#include "compress/gzstatus.h"

namespace codec {

// Settings and counters of the codec, one record for the whole process.
// Callers fill the settings before each call (see below); the codec keeps
// the rest.
struct TGzipState {
  static constexpr int kNameSize = 1024;
  int32_t CompressionLevel = 6;     // 1..9, set before GzipCompress
  uint32_t TimeStamp = 0;           // header MTIME, set to 0 before GzipCompress
  char InputName[kNameSize] = {};   // used only in messages
  char OutputName[kNameSize] = {};  // used only in messages
  uint32_t InputCount = 0;          // bytes read (mod 2^32); ISIZE of the compressor
  uint32_t OutputCount = 0;         // bytes written (mod 2^32); compared with ISIZE by the expander
  uint32_t Crc = 0xFFFFFFFFu;       // running CRC-32 register of the current call
};
extern TGzipState GzipState;

// Copies a path into one of the state's names, cut to fit.
void SetGzipName(char (&name)[TGzipState::kNameSize], const char* path);

struct TGzipResult {
  GzipStatus status = GzipStatus::kDone;
  int error = 0;  // errno of a failed read or write
  bool Done() const { return status == GzipStatus::kDone; }
  // The input is at fault (its bytes or its reading), not the output or the memory.
  bool InputFault() const {
    return status != GzipStatus::kDone && status != GzipStatus::kWriteError && status != GzipStatus::kOutOfMemory;
  }
};

// The codec's buffers and its zlib state for the calls made through it;
// settings and counters come from a TGzipState (the process's GzipState
// unless another is given). Calls through one codec run one at a time.
class TGzipCodec {
 public:
  explicit TGzipCodec(TGzipState& state = GzipState);
  ~TGzipCodec();
  TGzipCodec(const TGzipCodec&) = delete;
  TGzipCodec& operator=(const TGzipCodec&) = delete;

  // Compresses everything readable from `input` (a binary descriptor at the
  // start of the file) into one gzip member written at the current position
  // of `output`. kDone when the whole member was written; kWriteError,
  // kReadError (a failed read is never taken for the end of the file) or
  // kOutOfMemory otherwise: nothing more is written then, and the output
  // holds no complete member.
  TGzipResult Compress(int input, int output);
  // The same member, written only until at least `stopAt` bytes of it are
  // out (all of it when `stopAt` is negative or the member is shorter): the
  // output then holds the member's first bytes, exactly as Compress writes
  // them, and `whole`, when given, tells whether the member is complete.
  TGzipResult CompressPrefix(int input, int output, int64_t stopAt, bool* whole);
  // Decodes the DEFLATE data that starts at the current position of
  // `input`, writing every decoded byte to `output`, then checks the 8-byte
  // trailer. Bytes after the trailer are never read.
  TGzipResult Expand(int input, int output);
  // Expands a whole gzip stream that starts at the current position of
  // `input` (its first header byte), as TGzipFrame reads it: every member
  // one after the other, zero padding between and after them; the stored
  // name is never used. kDone only when the input ended where the stream may end.
  TGzipResult ExpandStream(int input, int output);

 private:
  class InputBuffer;
  TGzipResult ExpandFrom(int input, int output, bool wholeStream);
  bool WriteAll(int fd, const unsigned char* data, unsigned count, TGzipResult& result);

  TGzipState& state_;
  std::unique_ptr<unsigned char[]> buffers_;  // the four buffers below, in one block
  unsigned char* window_ = nullptr;           // compressor input
  unsigned char* outbuf_ = nullptr;           // compressor output
  unsigned char* inbuf_ = nullptr;            // expander input
  unsigned char* outwin_ = nullptr;           // expander output window
};

// The codec's calls over GzipState, each with a codec of its own.
TGzipResult GzipCompress(int input, int output);
TGzipResult GzipExpand(int input, int output);
TGzipResult GzipExpandStream(int input, int output);

}  // namespace codec
