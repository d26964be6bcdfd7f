// The sizes the floppy flows keep to: name buffers, the copy chunk, the least room of a piece, the largest archive.
#pragma once
#include <cstdint>

namespace span {

// Names, piece names and prompt texts live in buffers of this size
// (255 characters and the terminator).
constexpr int kSpanNameSize = 256;
// Chunk size of CopyBlock's buffer.
constexpr int kCopyChunk = 32768;
// A floppy with less room than this does not take a piece.
constexpr int64_t kMinPieceRoom = 1024;
// Lengths and offsets are signed 32-bit numbers.
constexpr int64_t kMaxArchiveLength = 2147483647;

}  // namespace span
