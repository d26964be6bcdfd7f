// How a call of the gzip codec or of its framing reader ended: one status shared by both.
#pragma once
#include <cstdint>

namespace codec {

// How a codec call ended. kDone is 0, the codec's number for success; every
// other value is a failure.
enum class GzipStatus : int32_t {
  kDone = 0,
  kReadError,      // a read of the input failed (TGzipResult::error holds errno)
  kEndOfInput,     // the input ended before the stream did
  kWriteError,     // a write to the output failed or moved no byte (error: errno, or 0)
  kNotGzip,        // the input does not begin with 1F 8B 08
  kReservedFlags,  // the first header sets a flag that RFC 1952 reserves
  kHeaderCrc,      // the first header's FHCRC does not match it
  kFormat,         // DEFLATE data that cannot be decoded
  kCrcError,       // a member decoded to its end, its CRC32 differs
  kLengthError,    // its CRC32 matches, its ISIZE differs
  kTrailingData,   // after a member, bytes that are neither zero padding nor a whole member header
  kOutOfMemory,    // zlib or the codec could not obtain its memory
};

}  // namespace codec
